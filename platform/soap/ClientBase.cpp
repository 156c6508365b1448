/*
 * Holds what a client's calls share and runs one asynchronous call from its begin step to its
 * completion. InvokeAsync wraps end and completion in a callback, which the channel calls once the
 * exchange is over.
 */
#include "soap/ClientBase.h"

namespace soap {

ClientBase::ClientBase(std::shared_ptr<const BasicHttpBinding> binding,
                       std::shared_ptr<const EndpointAddress> endpoint,
                       const ContractDescription& contract)
    : binding_(std::move(binding)), endpoint_(std::move(endpoint)), contract_(contract) {
  if (!binding_ || !endpoint_)
    throw sys::ArgumentNullException("A client needs a binding and an endpoint address.");
}

ChannelBase& ClientBase::Channel() {
  // A lock, not atomic<shared_ptr> (racy in libstdc++ 12); first calls on several threads
  // get the one channel.
  std::lock_guard lock(channelMutex_);
  if (channel_) return *channel_;
  auto created = CreateChannel();
  // Thrown before channel_ is assigned, so a later call tries CreateChannel again.
  if (!created) throw sys::InvalidOperationException("The client did not create a channel.");
  channel_ = std::move(created);
  return *channel_;
}

void ClientBase::InvokeAsync(std::shared_ptr<const BeginOperationDelegate> begin,
                             std::optional<ValueArray> values,
                             std::shared_ptr<const EndOperationDelegate> end,
                             std::shared_ptr<const CompletionDelegate> completion,
                             AsyncState userState) {
  // The call keeps its client alive until it has completed.
  std::shared_ptr<ClientBase> keepAlive = weak_from_this().lock();
  // Captures the shared pointers by value, because InvokeAsync has normally returned when this
  // runs. keepAlive is null if no shared_ptr owns the client.
  AsyncCallback callback = [keepAlive, end, completion](const AsyncResultPtr& result) {
    InvokeState state;
    try {
      // What end throws is stored here, so completion runs on failure too and finds the error in
      // the state.
      state.results = (*end)(result);
    } catch (...) {
      state.error = std::current_exception();
    }
    state.userState = result->State();
    if (completion) (*completion)(state);
  };
  (*begin)(values ? &*values : nullptr, std::move(callback), std::move(userState));
}

}  // namespace soap
