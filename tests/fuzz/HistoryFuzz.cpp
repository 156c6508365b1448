// libFuzzer target: any bytes as a temperature history document. The calculator may refuse them
// with the failure it shows; it must not crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "agronomy/GDDController.h"
#include "foundation/Xml.h"
#include "system/DateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    // A range wide enough for any date a day can carry.
    GDDController::HistoryDocumentTotal(fdn::XmlDocument::Parse(text), sys::DateTime(1, 1, 1),
                                        sys::DateTime(9999, 12, 31));
  } catch (const std::exception&) {
    // A refusal is a fine answer to bytes that are no history.
  }
  return 0;
}
