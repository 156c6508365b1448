#include "service/ServiceClientFactory.h"

#include <array>

#include "settings/Settings.h"
#include "soap/Errors.h"

namespace {

using Endpoints = std::array<std::shared_ptr<const soap::EndpointAddress>, 3>;

const Endpoints& TheEndpoints() {
  static const Endpoints endpoints{
      std::make_shared<const soap::EndpointAddress>(Settings::AccountServiceUrl(0)),
      std::make_shared<const soap::EndpointAddress>(Settings::AccountServiceUrl(1)),
      std::make_shared<const soap::EndpointAddress>(Settings::AccountServiceUrl(2)),
  };
  return endpoints;
}

std::atomic<std::shared_ptr<const soap::BasicHttpBinding>> g_sharedBinding;

}  // namespace

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint0() {
  return TheEndpoints()[0];
}

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint1() {
  return TheEndpoints()[1];
}

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint2() {
  return TheEndpoints()[2];
}

std::shared_ptr<const soap::BasicHttpBinding> ServiceClientFactory::SharedBinding() {
  return g_sharedBinding.load();
}

std::shared_ptr<const soap::EndpointAddress> ServiceClientFactory::GetEndpointAddress() {
  int selector = EndpointSelector.load();
  const Endpoints& endpoints = TheEndpoints();
  return endpoints[selector >= 0 && selector < static_cast<int>(endpoints.size()) ? selector : 0];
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
  g_sharedBinding.store(std::move(binding));
}

std::shared_ptr<AccountServiceClient> ServiceClientFactory::CreateClient() {
  if (!g_sharedBinding.load()) CreateBinding();
  return std::make_shared<AccountServiceClient>(g_sharedBinding.load(), GetEndpointAddress());
}

std::string ServiceClientFactory::GetErrorMessage(const soap::AsyncCompletedEventArgs& args) {
  if (args.Error()) {
    std::string message = soap::MessageOf(args.Error());
    if (message == kKnownErrorText1 || message == kKnownErrorText2) return kReplacementErrorText;
    return message;
  }
  if (args.Cancelled()) return kCancelledText;
  return {};
}
