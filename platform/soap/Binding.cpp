#include "soap/Binding.h"

#include "foundation/NSURL.h"
#include "system/Exceptions.h"

namespace soap {

namespace {

// Limits and time-outs must be positive; anything else would fail every call.
template <class T>
T Positive(T value)
{
    if (value <= T{})
        throw sys::ArgumentOutOfRangeException("Binding limits and time-outs must be positive.");
    return value;
}

} // namespace

void BasicHttpBinding::SetMaxBufferSize(int32_t size) { m_maxBufferSize = Positive(size); }
void BasicHttpBinding::SetMaxReceivedMessageSize(int64_t size) { m_maxReceivedMessageSize = Positive(size); }
void BasicHttpBinding::SetOpenTimeout(sys::TimeSpan t) { m_openTimeout = Positive(t); }
void BasicHttpBinding::SetCloseTimeout(sys::TimeSpan t) { m_closeTimeout = Positive(t); }
void BasicHttpBinding::SetSendTimeout(sys::TimeSpan t) { m_sendTimeout = Positive(t); }
void BasicHttpBinding::SetReceiveTimeout(sys::TimeSpan t) { m_receiveTimeout = Positive(t); }

EndpointAddress::EndpointAddress(std::string_view uri)
{
    auto url = NSURL::URLWithString(uri);
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty())
        throw sys::FormatException("The service address is not an http or https URL.");
    m_uri = url->absoluteString();
}

} // namespace soap
