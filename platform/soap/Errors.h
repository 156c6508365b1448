#pragma once

#include <exception>
#include <string>

#include "system/Exceptions.h"

namespace soap {

// Failures of a service call. Their texts are shown to users as they stand and are stable:
// no address, port or other varying detail, so callers may compare them.
class CommunicationException : public sys::Exception {
 public:
  static constexpr const char* kTransportMessage = "The connection to the service failed.";
  static constexpr const char* kTooLargeMessage =
      "The reply from the service was larger than the allowed maximum size.";
  static constexpr const char* kUnreadableMessage = "The reply from the service could not be read.";

  explicit CommunicationException(const std::string& message) : sys::Exception(message) {}
  // "The service answered with HTTP status 503."
  static CommunicationException ForStatus(long status);
};

// Nothing answered at the service address (connection refused). A host name that does not
// resolve is a plain CommunicationException: the transport reports it only as a failure.
class EndpointNotFoundException : public CommunicationException {
 public:
  static constexpr const char* kMessage = "Could not connect to the service.";
  EndpointNotFoundException() : CommunicationException(kMessage) {}
};

// The service did not answer within the binding's time limits.
class TimeoutException : public CommunicationException {
 public:
  static constexpr const char* kMessage = "The service did not answer in time.";
  TimeoutException() : CommunicationException(kMessage) {}
};

// The service answered with a SOAP fault; the message is its fault string.
class FaultException : public CommunicationException {
 public:
  FaultException(const std::string& faultString, std::string faultCode)
      : CommunicationException(faultString), code_(std::move(faultCode)) {}
  const std::string& Code() const { return code_; }

 private:
  std::string code_;
};

// The message of a stored failure; a failure that is no std::exception gives a fixed text.
std::string MessageOf(const std::exception_ptr& error);

}  // namespace soap
