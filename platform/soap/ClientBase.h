#pragma once

#include <memory>
#include <mutex>

#include "soap/Binding.h"
#include "soap/Channel.h"
#include "soap/Contract.h"

namespace soap {

// The client of one service contract: holds the binding, the endpoint and the channel (made on
// first use through CreateChannel), and drives the asynchronous calls of the event-based
// pattern. Create clients with std::make_shared: a call under way keeps its client alive.
class ClientBase : public std::enable_shared_from_this<ClientBase> {
 public:
  using BeginOperationDelegate = std::function<AsyncResultPtr(
      const ValueArray* values, AsyncCallback callback, AsyncState state)>;
  using EndOperationDelegate = std::function<ValueArray(const AsyncResultPtr& result)>;
  using CompletionDelegate = std::function<void(const InvokeState& state)>;

  ClientBase(std::shared_ptr<const BasicHttpBinding> binding,
             std::shared_ptr<const EndpointAddress> endpoint, const ContractDescription& contract);
  virtual ~ClientBase() = default;
  ClientBase(const ClientBase&) = delete;
  ClientBase& operator=(const ClientBase&) = delete;

  const BasicHttpBinding& Binding() const { return *binding_; }
  const std::shared_ptr<const BasicHttpBinding>& SharedBinding() const { return binding_; }
  const EndpointAddress& Endpoint() const { return *endpoint_; }
  const std::shared_ptr<const EndpointAddress>& SharedEndpoint() const { return endpoint_; }
  const ContractDescription& Contract() const { return contract_; }

  // The channel; created through CreateChannel on first use, then kept.
  ChannelBase& Channel();

 protected:
  virtual std::shared_ptr<ChannelBase> CreateChannel() = 0;

  // Runs one call: begin on this thread at once (its failure is not caught and no completion
  // follows); when the call has ended, on the completing pool thread, end (a failure becomes
  // the error, the results then absent) and then completion, if given, with the results,
  // error, cancelled = false and the user state. values may be absent (no request values).
  void InvokeAsync(std::shared_ptr<const BeginOperationDelegate> begin,
                   std::optional<ValueArray> values,
                   std::shared_ptr<const EndOperationDelegate> end,
                   std::shared_ptr<const CompletionDelegate> completion, AsyncState userState);

 private:
  std::shared_ptr<const BasicHttpBinding> binding_;
  std::shared_ptr<const EndpointAddress> endpoint_;
  const ContractDescription& contract_;
  std::mutex channelMutex_;
  std::shared_ptr<ChannelBase> channel_;  // made once, never replaced
};

}  // namespace soap
