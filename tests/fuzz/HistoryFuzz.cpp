// libFuzzer target: any bytes as a temperature history document. The calculator may refuse them
// with the failure it shows; it must not crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "agronomy/GDDController.h"
#include "foundation/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    GDDController::HistoryDocumentTotal(fdn::XmlDocument::Parse(text));
  } catch (const std::exception&) {
    // A refusal is a fine answer to bytes that are no history.
  }
  return 0;
}
