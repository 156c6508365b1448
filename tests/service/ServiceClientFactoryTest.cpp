/*
 * Checks how service clients are made: which endpoint is chosen, which binding they carry, what
 * text a failed call shows, and which addresses are accepted. The endpoint choice is process-wide
 * state in EndpointSelector, and the client test relies on it being 1. The first test therefore
 * expects that value at the start, changes it, and puts it back.
 */
#include <gtest/gtest.h>

#include "service/ServiceClientFactory.h"
#include "settings/Settings.h"
#include "system/Exceptions.h"

namespace {

TEST(ServiceClientFactory, SelectorPicksTheEndpointAndFallsBackToTheFirst) {
  EXPECT_EQ(ServiceClientFactory::EndpointSelector.load(), 1);
  const std::pair<int, const std::shared_ptr<const soap::EndpointAddress>*> cases[] = {
      {0, &ServiceClientFactory::Endpoint0()},  {1, &ServiceClientFactory::Endpoint1()},
      {2, &ServiceClientFactory::Endpoint2()},  {3, &ServiceClientFactory::Endpoint0()},
      {-1, &ServiceClientFactory::Endpoint0()},
  };
  for (const auto& [selector, endpoint] : cases) {
    ServiceClientFactory::EndpointSelector = selector;
    // Compares shared pointers, so the very same endpoint object must come back, not one with an
    // equal address. Selectors 3 and -1 lie outside 0 to 2 and both give Endpoint0.
    EXPECT_EQ(ServiceClientFactory::GetEndpointAddress(), *endpoint) << selector;
  }
  ServiceClientFactory::EndpointSelector = 1;
  // Each endpoint is made from its own setting.
  const std::shared_ptr<const soap::EndpointAddress>* endpoints[] = {
      &ServiceClientFactory::Endpoint0(), &ServiceClientFactory::Endpoint1(),
      &ServiceClientFactory::Endpoint2()};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(*endpoints[i], nullptr) << i;
    EXPECT_EQ((*endpoints[i])->Uri(), Settings::AccountServiceUrl(i)) << i;
  }
}

TEST(ServiceClientFactory, ClientsShareOneBindingBuiltOnce) {
  auto first = ServiceClientFactory::CreateClient();
  // Read between the two clients, so the comparisons below show that making the second one did not
  // replace the binding the first one carries.
  auto binding = ServiceClientFactory::SharedBinding();
  auto second = ServiceClientFactory::CreateClient();
  ASSERT_NE(binding, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->SharedBinding(), binding);
  EXPECT_EQ(second->SharedBinding(), binding);
  EXPECT_EQ(ServiceClientFactory::SharedBinding(), binding);
  EXPECT_EQ(first->SharedEndpoint(), ServiceClientFactory::Endpoint1());

  EXPECT_EQ(binding->SecurityMode(), soap::BasicHttpSecurityMode::None);
  EXPECT_EQ(binding->Name(), ServiceClientFactory::kBindingName);
  EXPECT_EQ(binding->MaxBufferSize(), 2147483647);
  EXPECT_EQ(binding->MaxReceivedMessageSize(), 2147483647);
  const auto thirty = sys::TimeSpan::FromSeconds(30);
  EXPECT_EQ(binding->SendTimeout(), thirty);
  EXPECT_EQ(binding->OpenTimeout(), thirty);
  EXPECT_EQ(binding->ReceiveTimeout(), thirty);
  // Of the four timeouts checked, closing alone keeps the binding's default; the others are thirty
  // seconds.
  EXPECT_EQ(binding->CloseTimeout(), soap::BasicHttpBinding::DefaultTimeout());
}

TEST(ServiceClientFactory, ErrorMessages) {
  auto error = [](auto exception) { return std::make_exception_ptr(exception); };
  const std::string replacement = ServiceClientFactory::kReplacementErrorText;
  // A missing endpoint or a timeout gives the replacement text, while a fault's own message passes
  // through, even one worded like a connection failure. An error outranks the cancelled flag: the
  // locked account with cancelled set still gives its message. With no error, the flag decides
  // between the cancelled text and an empty string.
  const struct {
    std::exception_ptr error;
    bool cancelled;
    std::string expected;
  } cases[] = {
      {error(soap::EndpointNotFoundException()), false, replacement},
      {error(soap::TimeoutException()), false, replacement},
      {error(soap::FaultException("Account is locked.", "s:Server")), false, "Account is locked."},
      {error(soap::FaultException("could not connect to the service.", "")), false,
       "could not connect to the service."},
      {error(soap::FaultException("Account is locked.", "")), true, "Account is locked."},
      {nullptr, true, ServiceClientFactory::kCancelledText},
      {nullptr, false, ""},
  };
  for (const auto& c : cases) {
    soap::AsyncCompletedEventArgs args(c.error, c.cancelled, {});
    EXPECT_EQ(ServiceClientFactory::GetErrorMessage(args), c.expected);
  }
}

TEST(ServiceClientFactory, AddressRules) {
  const struct {
    const char* url;
    const char* failure;  // nullptr: accepted
  } cases[] = {
      {"https://accounts.example.com/AccountService.svc", nullptr},
      {"http://127.0.0.1:8731/AccountService.svc", nullptr},
      {"http://127.10.0.2/AccountService.svc", nullptr},
      {"http://localhost:8731/AccountService.svc", nullptr},
      {"http://LocalHost/AccountService.svc", nullptr},
      {"http://[::1]:8731/AccountService.svc", nullptr},
      {"https://127.0.0.1/AccountService.svc", nullptr},
      // Plain http anywhere else would send the password in the clear.
      {"http://accounts.example.com/AccountService.svc",
       ServiceClientFactory::kPlainHttpRefusedText},
      {"http://128.0.0.1/AccountService.svc", ServiceClientFactory::kPlainHttpRefusedText},
      {"http://localhost.example.com/x", ServiceClientFactory::kPlainHttpRefusedText},
      {"http://127.0.0.1.example.com/x", ServiceClientFactory::kPlainHttpRefusedText},
      {"http://[::2]/x", ServiceClientFactory::kPlainHttpRefusedText},
      {"http://10.0.0.1/x", ServiceClientFactory::kPlainHttpRefusedText},
      {"not a url", "The service address is not an http or https URL."},
      {"ftp://127.0.0.1/x", "The service address is not an http or https URL."},
      {"", "The service address is not an http or https URL."},
  };
  for (const auto& c : cases) {
    if (!c.failure) {
      auto endpoint = ServiceClientFactory::MakeEndpoint(c.url);
      ASSERT_NE(endpoint, nullptr) << c.url;
      continue;
    }
    try {
      ServiceClientFactory::MakeEndpoint(c.url);
      // Records the failure without throwing, so the handler below is skipped and the remaining
      // addresses are still tried.
      ADD_FAILURE() << c.url << " was accepted";
    } catch (const sys::FormatException& e) {
      // The std::string makes this compare characters; two char pointers would be compared by
      // address.
      EXPECT_EQ(std::string(e.what()), c.failure) << c.url;
    }
  }
}

}  // namespace
