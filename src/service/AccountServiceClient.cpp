/*
 * Holds the client's non-template parts: the constructor gives the base its contract,
 * CreateChannel makes the channel, and ContractChannel returns it in its concrete type for the
 * typed Begin and End.
 */
#include "service/AccountServiceClient.h"

AccountServiceClientChannel::AccountServiceClientChannel(AccountServiceClient& client)
    : soap::ChannelBase(client) {}

AccountServiceClient::AccountServiceClient(std::shared_ptr<const soap::BasicHttpBinding> binding,
                                           std::shared_ptr<const soap::EndpointAddress> endpoint)
    : soap::ClientBase(std::move(binding), std::move(endpoint), AccountServiceContract()) {}

std::shared_ptr<soap::ChannelBase> AccountServiceClient::CreateChannel() {
  return std::make_shared<AccountServiceClientChannel>(*this);
}

AccountServiceClientChannel& AccountServiceClient::ContractChannel() {
  // The pointer form of dynamic_cast yields null on a mismatch, which is then reported as
  // sys::InvalidCastException.
  auto* channel = dynamic_cast<AccountServiceClientChannel*>(&Channel());
  if (!channel)
    throw sys::InvalidCastException(
        "The client's channel does not implement the account service contract.");
  return *channel;
}
