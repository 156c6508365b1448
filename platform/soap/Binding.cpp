/*
 * Keeps a binding's limits and an endpoint's address valid from the moment they are set. A refused
 * value throws before the assignment, so the setting it was meant for keeps its old value.
 */
#include "soap/Binding.h"

#include "foundation/NSURL.h"
#include "system/Exceptions.h"

namespace soap {

namespace {

// Limits and time-outs must be positive; anything else would fail every call.
template <class T>
T Positive(T value) {
  // T{} is zero for the integers and the time span alike, so zero is refused along with negative
  // values.
  if (value <= T{})
    throw sys::ArgumentOutOfRangeException("Binding limits and time-outs must be positive.");
  return value;
}

}  // namespace

void BasicHttpBinding::SetMaxBufferSize(int32_t size) {
  maxBufferSize_ = Positive(size);
}
void BasicHttpBinding::SetMaxReceivedMessageSize(int64_t size) {
  maxReceivedMessageSize_ = Positive(size);
}
void BasicHttpBinding::SetOpenTimeout(sys::TimeSpan t) {
  openTimeout_ = Positive(t);
}
void BasicHttpBinding::SetCloseTimeout(sys::TimeSpan t) {
  closeTimeout_ = Positive(t);
}
void BasicHttpBinding::SetSendTimeout(sys::TimeSpan t) {
  sendTimeout_ = Positive(t);
}
void BasicHttpBinding::SetReceiveTimeout(sys::TimeSpan t) {
  receiveTimeout_ = Positive(t);
}

EndpointAddress::EndpointAddress(std::string_view uri) {
  auto url = NSURL::URLWithString(uri);
  // The scheme is compared in lower case only. The host test refuses an address that names a
  // scheme but no server.
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty())
    throw sys::FormatException("The service address is not an http or https URL.");
  uri_ = url->absoluteString();
}

}  // namespace soap
