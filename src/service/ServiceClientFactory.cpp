/*
 * Turns the configured account service addresses into endpoints, pairs the selected one with a
 * shared binding to make clients, and turns a finished call into text. Endpoints live in three
 * slots behind a mutex, each filled at first use with an address or with the exception that
 * prevented it. CreateClient builds the binding if there is none, then asks GetEndpointAddress,
 * which goes through EndpointAt to MakeEndpoint, where the plain http rule is applied.
 */
#include "service/ServiceClientFactory.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cctype>
#include <cstring>
#include <exception>
#include <mutex>

#include "foundation/NSURL.h"
#include "settings/Settings.h"
#include "soap/Errors.h"
#include "system/Exceptions.h"

namespace {

constexpr int kEndpointCount = 3;

// An endpoint as first made: its address, or why it has none.
struct MadeEndpoint {
  bool made = false;
  std::shared_ptr<const soap::EndpointAddress> address;
  std::exception_ptr failure;
};

// Held while the setting is read and the address made, so two first users cannot both fill a slot.
// It is not recursive: nothing called from there may ask for an endpoint.
std::mutex g_endpointsMutex;
std::array<MadeEndpoint, kEndpointCount> g_endpoints;

// The returned reference outlives the lock, which works because a slot is not written again once
// made.
const std::shared_ptr<const soap::EndpointAddress>& EndpointAt(int index) {
  std::lock_guard lock(g_endpointsMutex);
  MadeEndpoint& endpoint = g_endpoints[static_cast<size_t>(index)];
  if (!endpoint.made) {
    // Set before the attempt, so a bad address counts as made and the setting is not read again.
    endpoint.made = true;
    try {
      endpoint.address = ServiceClientFactory::MakeEndpoint(Settings::AccountServiceUrl(index));
    } catch (...) {
      endpoint.failure = std::current_exception();
    }
  }
  if (endpoint.failure) std::rethrow_exception(endpoint.failure);
  return endpoint.address;
}

std::atomic<std::shared_ptr<const soap::BasicHttpBinding>> g_sharedBinding;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because std::tolower is undefined for negative values other than EOF.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

bool ServiceClientFactory::IsLoopbackHost(std::string_view host) {
  if (EqualsIgnoringCase(host, "localhost")) return true;
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;  // 127.0.0.0/8
  // A URL writes an IPv6 host in brackets, as in [::1], while inet_pton wants it without them. A
  // bare ::1 gives false.
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    in6_addr v6{};
    const std::string inner = text.substr(1, text.size() - 2);
    return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

std::shared_ptr<const soap::EndpointAddress> ServiceClientFactory::MakeEndpoint(
    std::string_view url) {
  auto endpoint = std::make_shared<const soap::EndpointAddress>(url);
  auto parsed = NSURL::URLWithString(endpoint->Uri());
  if (parsed && parsed->scheme() == "http" && !IsLoopbackHost(parsed->host()))
    throw sys::FormatException(kPlainHttpRefusedText);
  return endpoint;
}

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint0() {
  return EndpointAt(0);
}

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint1() {
  return EndpointAt(1);
}

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint2() {
  return EndpointAt(2);
}

std::shared_ptr<const soap::BasicHttpBinding> ServiceClientFactory::SharedBinding() {
  return g_sharedBinding.load();
}

// Loads the selector once, so the value checked is the value used: 2 picks the third endpoint, 3
// or -1 the first.
std::shared_ptr<const soap::EndpointAddress> ServiceClientFactory::GetEndpointAddress() {
  const int selector = EndpointSelector.load();
  return EndpointAt(selector >= 0 && selector < kEndpointCount ? selector : 0);
}

void ServiceClientFactory::CreateBinding() {
  auto binding = std::make_shared<soap::BasicHttpBinding>(soap::BasicHttpSecurityMode::None);
  binding->SetName(kBindingName);
  binding->SetMaxBufferSize(kMaxMessageSize);
  binding->SetMaxReceivedMessageSize(kMaxMessageSize);
  auto timeout = sys::TimeSpan::FromSeconds(kTimeoutSeconds);
  binding->SetSendTimeout(timeout);
  binding->SetOpenTimeout(timeout);
  binding->SetReceiveTimeout(timeout);
  // Stored after the last setter, so no other thread sees a half-configured binding.
  g_sharedBinding.store(std::move(binding));
}

std::shared_ptr<AccountServiceClient> ServiceClientFactory::CreateClient() {
  if (!g_sharedBinding.load()) CreateBinding();
  return std::make_shared<AccountServiceClient>(g_sharedBinding.load(), GetEndpointAddress());
}

std::string ServiceClientFactory::GetErrorMessage(const soap::AsyncCompletedEventArgs& args) {
  if (args.Error()) {
    std::string message = soap::MessageOf(args.Error());
    // Compares the text and not the exception type, so any error carrying one of these messages is
    // replaced.
    if (message == kKnownErrorText1 || message == kKnownErrorText2) return kReplacementErrorText;
    return message;
  }
  if (args.Cancelled()) return kCancelledText;
  return {};
}
