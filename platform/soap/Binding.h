#pragma once

#include "system/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace soap {

// Message-level security of a basic HTTP binding. Only None is offered: transport security
// follows the endpoint's scheme (https verifies the server certificate).
enum class BasicHttpSecurityMode { None };

// SOAP 1.1 over HTTP(S): the limits and time-outs of every call made through it. A plain value
// object; clients share one and only read it.
class BasicHttpBinding {
public:
    static constexpr int32_t kDefaultMaxBufferSize = 65536;
    static constexpr int64_t kDefaultMaxReceivedMessageSize = 65536;
    static sys::TimeSpan DefaultTimeout() { return sys::TimeSpan(sys::TimeSpan::TicksPerMinute); }

    explicit BasicHttpBinding(BasicHttpSecurityMode mode = BasicHttpSecurityMode::None) : m_securityMode(mode) {}

    BasicHttpSecurityMode SecurityMode() const { return m_securityMode; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    int32_t MaxBufferSize() const { return m_maxBufferSize; }
    void SetMaxBufferSize(int32_t size);
    int64_t MaxReceivedMessageSize() const { return m_maxReceivedMessageSize; }
    void SetMaxReceivedMessageSize(int64_t size);

    // Open bounds connecting; Send and Receive bound how long the service may stay silent
    // while a call is under way (the shorter one counts). Close has nothing to wait for here.
    sys::TimeSpan OpenTimeout() const { return m_openTimeout; }
    void SetOpenTimeout(sys::TimeSpan t);
    sys::TimeSpan CloseTimeout() const { return m_closeTimeout; }
    void SetCloseTimeout(sys::TimeSpan t);
    sys::TimeSpan SendTimeout() const { return m_sendTimeout; }
    void SetSendTimeout(sys::TimeSpan t);
    sys::TimeSpan ReceiveTimeout() const { return m_receiveTimeout; }
    void SetReceiveTimeout(sys::TimeSpan t);

private:
    BasicHttpSecurityMode m_securityMode;
    std::string m_name = "BasicHttpBinding";
    int32_t m_maxBufferSize = kDefaultMaxBufferSize;
    int64_t m_maxReceivedMessageSize = kDefaultMaxReceivedMessageSize;
    sys::TimeSpan m_openTimeout = DefaultTimeout();
    sys::TimeSpan m_closeTimeout = DefaultTimeout();
    sys::TimeSpan m_sendTimeout = DefaultTimeout();
    sys::TimeSpan m_receiveTimeout = sys::TimeSpan(10 * sys::TimeSpan::TicksPerMinute);
};

// Where a service listens: an absolute http or https URL. Throws sys::FormatException for any
// other text, so a wrong address shows up when it is configured, not at the first call.
class EndpointAddress {
public:
    explicit EndpointAddress(std::string_view uri);
    const std::string& Uri() const { return m_uri; }

private:
    std::string m_uri;
};

} // namespace soap
