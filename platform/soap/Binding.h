#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "system/DateTime.h"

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

  explicit BasicHttpBinding(BasicHttpSecurityMode mode = BasicHttpSecurityMode::None)
      : securityMode_(mode) {}

  BasicHttpSecurityMode SecurityMode() const { return securityMode_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  int32_t MaxBufferSize() const { return maxBufferSize_; }
  void SetMaxBufferSize(int32_t size);
  int64_t MaxReceivedMessageSize() const { return maxReceivedMessageSize_; }
  void SetMaxReceivedMessageSize(int64_t size);

  // Open bounds connecting; Send and Receive bound how long the service may stay silent
  // while a call is under way (the shorter one counts). Close has nothing to wait for here.
  sys::TimeSpan OpenTimeout() const { return openTimeout_; }
  void SetOpenTimeout(sys::TimeSpan t);
  sys::TimeSpan CloseTimeout() const { return closeTimeout_; }
  void SetCloseTimeout(sys::TimeSpan t);
  sys::TimeSpan SendTimeout() const { return sendTimeout_; }
  void SetSendTimeout(sys::TimeSpan t);
  sys::TimeSpan ReceiveTimeout() const { return receiveTimeout_; }
  void SetReceiveTimeout(sys::TimeSpan t);

 private:
  BasicHttpSecurityMode securityMode_;
  std::string name_ = "BasicHttpBinding";
  int32_t maxBufferSize_ = kDefaultMaxBufferSize;
  int64_t maxReceivedMessageSize_ = kDefaultMaxReceivedMessageSize;
  sys::TimeSpan openTimeout_ = DefaultTimeout();
  sys::TimeSpan closeTimeout_ = DefaultTimeout();
  sys::TimeSpan sendTimeout_ = DefaultTimeout();
  sys::TimeSpan receiveTimeout_ = sys::TimeSpan(10 * sys::TimeSpan::TicksPerMinute);
};

// Where a service listens: an absolute http or https URL. Throws sys::FormatException for any
// other text, so a wrong address shows up when it is configured, not at the first call.
class EndpointAddress {
 public:
  explicit EndpointAddress(std::string_view uri);
  const std::string& Uri() const { return uri_; }

 private:
  std::string uri_;
};

}  // namespace soap
