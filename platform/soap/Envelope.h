#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "soap/Contract.h"

// The SOAP 1.1 envelope codec (document/literal, wrapped): the request element is the operation
// name in the contract namespace, holding one element per request value in contract order; the
// reply element is the operation name + "Response", holding <Name>Result. Value forms follow XML
// Schema (see docs/AccountService.wsdl). Reading is lenient about member order and unknown or
// missing elements, and strict about kinds.
namespace soap {

inline constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kSchemaInstanceNamespace =
    "http://www.w3.org/2001/XMLSchema-instance";

// values: one per request value, or nullptr for an operation without any. Throws
// sys::IndexOutOfRangeException for too few values, sys::InvalidCastException for a value of
// another kind, sys::ArgumentException for text XML cannot carry.
std::string EncodeRequest(const ContractDescription& contract, const OperationInfo& operation,
                          const ValueArray* values);

// The result of a reply (absent for a nil or missing result element). Throws FaultException for
// a fault, CommunicationException (kUnreadableMessage) for anything that is no reply of this
// operation, CommunicationException (kTooLargeMessage) for an array of more than maxRecords
// records, sys::InvalidCastException when an element holds a value of another kind (xsi:type).
// Reading ends at the record past the bound: what a reply holds is never kept beyond it.
Value DecodeReply(const ContractDescription& contract, const OperationInfo& operation,
                  std::string_view body,
                  std::size_t maxRecords = std::numeric_limits<std::size_t>::max());

// Throws FaultException when the body is a SOAP fault envelope; returns otherwise.
void ThrowIfFault(std::string_view body);

// XML Schema text forms, shared by the codec and its tests.
std::string FormatDateTime(const sys::DateTime& value);
sys::DateTime ParseDateTime(std::string_view text);
std::string FormatDouble(double value);
std::string Base64Encode(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Base64Decode(std::string_view text);

}  // namespace soap
