#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "service/AccountServiceClient.h"
#include "soap/Errors.h"

// Where the account service connection is configured and where failed calls become text.
// Static members only. CreateClient runs on the main thread; GetErrorMessage on any.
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

  // The three endpoints, made once from the settings on first use, in order.
  static const std::shared_ptr<const soap::EndpointAddress>& Endpoint0();
  static const std::shared_ptr<const soap::EndpointAddress>& Endpoint1();
  static const std::shared_ptr<const soap::EndpointAddress>& Endpoint2();
  // The binding every client shares; absent until the first CreateClient.
  static std::shared_ptr<const soap::BasicHttpBinding> SharedBinding();

  static std::shared_ptr<const soap::EndpointAddress> GetEndpointAddress();
  // Builds the shared binding: security mode none, the binding name, both size limits
  // 2147483647, send, open and receive time-outs of 30 seconds (close keeps its default).
  static void CreateBinding();
  // A new client on the shared binding (built on first use) and the selected endpoint.
  static std::shared_ptr<AccountServiceClient> CreateClient();
  // The text to show for a call's outcome: the error's message (or the replacement text for
  // the two known ones), else the cancellation text, else empty for success.
  static std::string GetErrorMessage(const soap::AsyncCompletedEventArgs& args);

  ServiceClientFactory() = default;
};
