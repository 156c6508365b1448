#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "service/AccountServiceClient.h"
#include "soap/Errors.h"

// Where the account service connection is configured and where failed calls become text.
// Static members only. CreateClient runs on the main thread; GetErrorMessage on any.
//
// Each endpoint is made from its setting when it is first used, so a bad address in a setting
// only fails the clients that would talk to it. The login sends a password: an address must use
// https, except one on this device's loopback interface, where plain http is accepted.
class ServiceClientFactory {
 public:
  static constexpr const char* kBindingName = "AccountServiceBinding";
  static constexpr int32_t kMaxMessageSize = 2147483647;
  static constexpr int kTimeoutSeconds = 30;
  // Shown in place of the texts a customer sees when the service cannot be reached.
  static constexpr const char* kKnownErrorText1 = soap::EndpointNotFoundException::kMessage;
  static constexpr const char* kKnownErrorText2 = soap::TimeoutException::kMessage;
  static constexpr const char* kReplacementErrorText =
      "The account service cannot be reached right now. Please check your connection and try "
      "again.";
  static constexpr const char* kCancelledText = "The request was cancelled.";

  // Which endpoint clients talk to: 0, 1 or 2; any other value means 0. Stays 1 in the app.
  static inline std::atomic<int> EndpointSelector{1};

  static constexpr const char* kPlainHttpRefusedText =
      "The account service address must use https; plain http is accepted only for an address "
      "on this device (loopback).";

  // The endpoint for an address text. Throws sys::FormatException with a message to show for
  // text that is no http or https URL, and for plain http to any host but a loopback one
  // (localhost, 127.0.0.0/8, ::1).
  static std::shared_ptr<const soap::EndpointAddress> MakeEndpoint(std::string_view url);
  static bool IsLoopbackHost(std::string_view host);

  // The three endpoints, each made once from its setting when first used. One whose address
  // cannot be used throws the address's failure (the same one at every use).
  static const std::shared_ptr<const soap::EndpointAddress>& Endpoint0();
  static const std::shared_ptr<const soap::EndpointAddress>& Endpoint1();
  static const std::shared_ptr<const soap::EndpointAddress>& Endpoint2();
  // The binding every client shares; absent until the first CreateClient.
  static std::shared_ptr<const soap::BasicHttpBinding> SharedBinding();

  static std::shared_ptr<const soap::EndpointAddress> GetEndpointAddress();
  // Builds the shared binding: security mode none, the binding name, both size limits
  // 2147483647, send, open and receive time-outs of 30 seconds (close keeps its default).
  static void CreateBinding();
  // A new client on the shared binding (built on first use) and the selected endpoint. Throws
  // the endpoint's failure when its address cannot be used.
  static std::shared_ptr<AccountServiceClient> CreateClient();
  // The text to show for a call's outcome: the error's message (or the replacement text for
  // the two known ones), else the cancellation text, else empty for success.
  static std::string GetErrorMessage(const soap::AsyncCompletedEventArgs& args);

  ServiceClientFactory() = default;
};
