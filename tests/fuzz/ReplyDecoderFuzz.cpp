// libFuzzer target: any bytes as the reply of every account service operation. The decoder may
// refuse them with its exceptions; it must not crash, hang, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "service/AccountServiceContract.h"
#include "soap/Envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto& contract = AccountServiceContract();
  for (const auto& operation : contract.operations) {
    try {
      soap::DecodeReply(contract, operation, body);
    } catch (const std::exception&) {
      // A refusal is a fine answer to bytes that are no reply.
    }
  }
  return 0;
}
