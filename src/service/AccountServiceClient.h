#pragma once

#include <functional>
#include <mutex>

#include "service/AccountServiceClientChannel.h"
#include "soap/ClientBase.h"
#include "system/Event.h"
#include "system/Exceptions.h"

// Outcome of one call of operation Op as its completion handlers read it: the error (if any),
// the cancelled flag (never set by this stack), the caller's user state and Result().
template <class Op>
class OperationCompletedEventArgs : public soap::AsyncCompletedEventArgs {
 public:
  using ResultType = typename Op::Result;

  OperationCompletedEventArgs(std::optional<soap::ValueArray> results, std::exception_ptr error,
                              bool cancelled, soap::AsyncState userState)
      : soap::AsyncCompletedEventArgs(std::move(error), cancelled, std::move(userState)),
        results_(std::move(results)) {}

  // The operation's result. A failed call raises sys::TargetInvocationException around its
  // error (even if results were given), a cancelled one sys::InvalidOperationException.
  // Records, arrays and texts may be absent; an integer result must be present. No side
  // effects: every read gives the same outcome.
  ResultType Result() const {
    RaiseExceptionIfNecessary();
    if (!results_ || results_->empty()) throw sys::IndexOutOfRangeException();
    return Op::ResultFrom(soap::Value((*results_)[0]));
  }

 private:
  std::optional<soap::ValueArray> results_;
};

class AccountServiceClient;

// Handlers of a completion event get the client that raised it and the completion arguments.
template <class Args>
using CompletedEvent = sys::Event<AccountServiceClient&, const std::shared_ptr<const Args>&>;
template <class Args>
using CompletedEventHandler = typename CompletedEvent<Args>::Handler;

template <class Args>
CompletedEventHandler<Args> MakeCompletedHandler(typename CompletedEvent<Args>::Function fn) {
  return CompletedEvent<Args>::MakeHandler(std::move(fn));
}

#define FA_COMPLETED_ARGS(Pos, Name, ...)                                  \
  class Name##CompletedEventArgs final                                     \
      : public OperationCompletedEventArgs<service_ops::Name##Operation> { \
   public:                                                                 \
    using OperationCompletedEventArgs::OperationCompletedEventArgs;        \
  };                                                                       \
  using Name##CompletedEventHandler = CompletedEventHandler<Name##CompletedEventArgs>;
FA_ACCOUNT_SERVICE_OPERATIONS(FA_COMPLETED_ARGS)
#undef FA_COMPLETED_ARGS

// The client of the account service that the screens use. For every operation X:
//   XAsync(values...) and XAsync(values..., userState) start a call and return at once; a
//     failure while starting (making the channel, writing the request) leaves XAsync and no
//     completion follows;
//   add_XCompleted / remove_XCompleted subscribe the completion event (lock-free, any thread);
//     it is raised once per call, on the pool thread that completed it, with a new
//     XCompletedEventArgs; with no handler the outcome is dropped;
//   BeginX / EndX implement the contract by forwarding to the channel;
//   OnBeginX / OnEndX / OnXCompleted are the three steps the client base runs, bound once per
//     client into delegates on the first start of X.
// Make clients with std::make_shared (ServiceClientFactory::CreateClient does).
class AccountServiceClient : public soap::ClientBase, public IAccountService {
 public:
  AccountServiceClient(std::shared_ptr<const soap::BasicHttpBinding> binding,
                       std::shared_ptr<const soap::EndpointAddress> endpoint);

#define FA_CLIENT_MEMBERS(Pos, Name, ...)                                                          \
  template <class... A>                                                                            \
  void Name##Async(A&&... values) {                                                                \
    Start<service_ops::Name##Operation>(                                                           \
        m_##Name, &AccountServiceClient::OnBegin##Name, &AccountServiceClient::OnEnd##Name,        \
        &AccountServiceClient::On##Name##Completed, std::forward<A>(values)...);                   \
  }                                                                                                \
  void add_##Name##Completed(Name##CompletedEventHandler handler) {                                \
    m_##Name.completed.Add(std::move(handler));                                                    \
  }                                                                                                \
  void remove_##Name##Completed(const Name##CompletedEventHandler& handler) {                      \
    m_##Name.completed.Remove(handler);                                                            \
  }                                                                                                \
  soap::AsyncResultPtr Begin##Name(const service_ops::Name##Operation::Request& values,            \
                                   soap::AsyncCallback callback, soap::AsyncState state)           \
      override {                                                                                   \
    return ContractChannel().Begin##Name(values, std::move(callback), std::move(state));           \
  }                                                                                                \
  service_ops::Name##Operation::Result End##Name(const soap::AsyncResultPtr& result) override {    \
    return ContractChannel().End##Name(result);                                                    \
  }                                                                                                \
  soap::AsyncResultPtr OnBegin##Name(const soap::ValueArray* values, soap::AsyncCallback callback, \
                                     soap::AsyncState state) {                                     \
    return Begin##Name(service_ops::Name##Operation::FromValues(values), std::move(callback),      \
                       std::move(state));                                                          \
  }                                                                                                \
  soap::ValueArray OnEnd##Name(const soap::AsyncResultPtr& result) {                               \
    return OnEnd<service_ops::Name##Operation>(End##Name(result));                                 \
  }                                                                                                \
  void On##Name##Completed(const soap::InvokeState& state) {                                       \
    Complete<Name##CompletedEventArgs>(m_##Name, state);                                           \
  }
  FA_ACCOUNT_SERVICE_OPERATIONS(FA_CLIENT_MEMBERS)
#undef FA_CLIENT_MEMBERS

 protected:
  std::shared_ptr<soap::ChannelBase> CreateChannel() override;

 private:
  // Per operation: its three step delegates (absent until its first start) and its event.
  template <class Args>
  struct OperationSlot {
    std::shared_ptr<const BeginOperationDelegate> onBegin;
    std::shared_ptr<const EndOperationDelegate> onEnd;
    std::shared_ptr<const CompletionDelegate> onCompleted;
    CompletedEvent<Args> completed;
  };

  IAccountService& ContractChannel();

  template <class Delegate, class Method>
  std::shared_ptr<const Delegate> Bound(std::shared_ptr<const Delegate>& field, Method method) {
    // A short lock rather than atomic<shared_ptr>, whose load in libstdc++ 12 gives up its
    // internal lock without ordering: first starts on several threads at once raced.
    std::lock_guard lock(delegatesMutex_);
    if (!field) field = std::make_shared<const Delegate>(std::bind_front(method, this));
    return field;
  }

  template <class Op, class... A>
  static std::pair<typename Op::Request, soap::AsyncState> Split(A&&... values) {
    if constexpr (sizeof...(A) == Op::arity) {
      return {typename Op::Request(std::forward<A>(values)...), soap::AsyncState()};
    } else {
      static_assert(sizeof...(A) == Op::arity + 1, "wrong number of request values");
      auto refs = std::forward_as_tuple(std::forward<A>(values)...);
      return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::pair<typename Op::Request, soap::AsyncState>(
            typename Op::Request(std::get<I>(std::move(refs))...),
            soap::AsyncState(std::get<Op::arity>(std::move(refs))));
      }
      (std::make_index_sequence<Op::arity>{});
    }
  }

  template <class Op, class Args, class BeginMethod, class EndMethod, class CompletedMethod,
            class... A>
  void Start(OperationSlot<Args>& slot, BeginMethod onBegin, EndMethod onEnd,
             CompletedMethod onCompleted, A&&... values) {
    auto begin = Bound(slot.onBegin, onBegin);
    auto end = Bound(slot.onEnd, onEnd);
    auto completed = Bound(slot.onCompleted, onCompleted);
    auto [request, userState] = Split<Op>(std::forward<A>(values)...);
    std::optional<soap::ValueArray> array;
    if constexpr (Op::arity > 0) array = Op::ToValues(request);
    InvokeAsync(std::move(begin), std::move(array), std::move(end), std::move(completed),
                std::move(userState));
  }

  template <class Op>
  static soap::ValueArray OnEnd(typename Op::Result&& result) {
    soap::ValueArray outcome;
    outcome.push_back(Op::ResultTagType::ToValue(result));
    return outcome;
  }

  template <class Args>
  void Complete(OperationSlot<Args>& slot, const soap::InvokeState& state) {
    if (!slot.completed.HasHandlers()) return;
    auto args =
        std::make_shared<const Args>(state.results, state.error, state.cancelled, state.userState);
    slot.completed.Raise(*this, args);
  }

  std::mutex delegatesMutex_;
#define FA_CLIENT_SLOT(Pos, Name, ...) OperationSlot<Name##CompletedEventArgs> m_##Name;
  FA_ACCOUNT_SERVICE_OPERATIONS(FA_CLIENT_SLOT)
#undef FA_CLIENT_SLOT
};
