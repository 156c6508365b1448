#include "service/ServiceClientFactory.h"

#include "settings/Settings.h"
#include "soap/Errors.h"

#include <cstring>

namespace {

struct Endpoints {
    std::shared_ptr<const soap::EndpointAddress> e0, e1, e2;
};

const Endpoints& TheEndpoints()
{
    static const Endpoints endpoints{
        std::make_shared<const soap::EndpointAddress>(Settings::AccountServiceUrl(0)),
        std::make_shared<const soap::EndpointAddress>(Settings::AccountServiceUrl(1)),
        std::make_shared<const soap::EndpointAddress>(Settings::AccountServiceUrl(2)),
    };
    return endpoints;
}

std::atomic<std::shared_ptr<const soap::BasicHttpBinding>> g_sharedBinding;

} // namespace

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint0()
{
    return TheEndpoints().e0;
}

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint1()
{
    return TheEndpoints().e1;
}

const std::shared_ptr<const soap::EndpointAddress>& ServiceClientFactory::Endpoint2()
{
    return TheEndpoints().e2;
}

std::shared_ptr<const soap::BasicHttpBinding> ServiceClientFactory::SharedBinding()
{
    return g_sharedBinding.load();
}

std::shared_ptr<const soap::EndpointAddress> ServiceClientFactory::GetEndpointAddress()
{
    switch (EndpointSelector.load()) {
    case 1: return Endpoint1();
    case 2: return Endpoint2();
    default: return Endpoint0();
    }
}

void ServiceClientFactory::CreateBinding()
{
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

std::shared_ptr<AccountServiceClient> ServiceClientFactory::CreateClient()
{
    if (!g_sharedBinding.load())
        CreateBinding();
    return std::make_shared<AccountServiceClient>(g_sharedBinding.load(), GetEndpointAddress());
}

std::string ServiceClientFactory::GetErrorMessage(const soap::AsyncCompletedEventArgs& args)
{
    if (args.Error()) {
        std::string message = soap::MessageOf(args.Error());
        if (message == kKnownErrorText1 || message == kKnownErrorText2)
            return kReplacementErrorText;
        return message;
    }
    if (args.Cancelled())
        return kCancelledText;
    return {};
}
