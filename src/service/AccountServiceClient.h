#pragma once

#include <functional>
#include <mutex>

#include "service/AccountServiceClientChannel.h"
#include "service/AccountServiceClientFwd.h"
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

#define FA_COMPLETED_ARGS(Pos, Name, ...)                                  \
  class Name##CompletedEventArgs final                                     \
      : public OperationCompletedEventArgs<service_ops::Name##Operation> { \
   public:                                                                 \
    using OperationCompletedEventArgs::OperationCompletedEventArgs;        \
  };                                                                       \
  using Name##CompletedEventHandler = CompletedEventHandler<Name##CompletedEventArgs>;
FA_ACCOUNT_SERVICE_OPERATIONS(FA_COMPLETED_ARGS)
#undef FA_COMPLETED_ARGS

// The client of the account service that the screens use. Every operation X has the same thin
// members, made from the operation table; all of them lead to the typed members below them:
//   XAsync(values...) and XAsync(values..., userState) start a call: Call<XOperation>;
//   add_XCompleted / remove_XCompleted subscribe the completion event (lock-free, any thread);
//     it is raised once per call, on the pool thread that completed it, with a new
//     XCompletedEventArgs; with no handler the outcome is dropped;
//   BeginX / EndX implement the contract: Begin<XOperation> / End<XOperation>, on the channel;
//   OnBeginX / OnEndX / OnXCompleted are the three steps of a call: OnBegin<XOperation>, ...
// So LoginAsync reaches the wire as Call -> (ClientBase::InvokeAsync) -> OnBegin -> Begin ->
// AccountServiceClientChannel::Begin -> ChannelBase::BeginInvoke.
// Make clients with std::make_shared (ServiceClientFactory::CreateClient does).
class AccountServiceClient : public soap::ClientBase, public IAccountService {
 public:
  AccountServiceClient(std::shared_ptr<const soap::BasicHttpBinding> binding,
                       std::shared_ptr<const soap::EndpointAddress> endpoint);

  // Starts one call of Op and returns at once: binds the three steps (once per client and
  // operation), puts the request into generic values (none for an operation without values) and
  // hands all to the base, which runs the begin step now, on this thread (its failure leaves
  // Call and no completion follows), and the end and completion steps on the pool thread that
  // completes the call.
  template <class Op>
  void Call(const typename Op::Request& request, soap::AsyncState userState) {
    auto& slot = SlotOf(std::type_identity<Op>{});
    auto begin = Bound(slot.onBegin, &AccountServiceClient::OnBegin<Op>);
    auto end = Bound(slot.onEnd, &AccountServiceClient::OnEnd<Op>);
    auto completed = Bound(slot.onCompleted, &AccountServiceClient::OnCompleted<Op>);
    std::optional<soap::ValueArray> values;
    if constexpr (Op::arity > 0) values = Op::ToValues(request);
    InvokeAsync(std::move(begin), std::move(values), std::move(end), std::move(completed),
                std::move(userState));
  }

  // The begin step: the generic values back into the typed request, then the contract's begin.
  template <class Op>
  soap::AsyncResultPtr OnBegin(const soap::ValueArray* values, soap::AsyncCallback callback,
                               soap::AsyncState state) {
    return Begin<Op>(Op::FromValues(values), std::move(callback), std::move(state));
  }

  // The end step: the contract's end, its result as the one element of a generic value array.
  template <class Op>
  soap::ValueArray OnEnd(const soap::AsyncResultPtr& result) {
    soap::ValueArray outcome;
    outcome.push_back(Op::ResultTagType::ToValue(End<Op>(result)));
    return outcome;
  }

  // The completion step: raises Op's event with new completion arguments when it has handlers.
  template <class Op>
  void OnCompleted(const soap::InvokeState& state) {
    auto& slot = SlotOf(std::type_identity<Op>{});
    if (!slot.completed.HasHandlers()) return;
    using Args = typename std::remove_reference_t<decltype(slot)>::Args;
    slot.completed.Raise(*this, std::make_shared<const Args>(state.results, state.error,
                                                             state.cancelled, state.userState));
  }

  // The contract's begin and end: the channel writes the request and reads the reply.
  template <class Op>
  soap::AsyncResultPtr Begin(const typename Op::Request& request, soap::AsyncCallback callback,
                             soap::AsyncState state) {
    return ContractChannel().Begin<Op>(request, std::move(callback), std::move(state));
  }
  template <class Op>
  typename Op::Result End(const soap::AsyncResultPtr& result) {
    return ContractChannel().End<Op>(result);
  }

#define FA_CLIENT_MEMBERS(Pos, Name, ...)                                                          \
  template <class... A>                                                                            \
  void Name##Async(A&&... values) {                                                                \
    auto [request, userState] = Split<service_ops::Name##Operation>(std::forward<A>(values)...);   \
    Call<service_ops::Name##Operation>(request, std::move(userState));                             \
  }                                                                                                \
  void add_##Name##Completed(Name##CompletedEventHandler handler) {                                \
    Name##_.completed.Add(std::move(handler));                                                     \
  }                                                                                                \
  void remove_##Name##Completed(const Name##CompletedEventHandler& handler) {                      \
    Name##_.completed.Remove(handler);                                                             \
  }                                                                                                \
  soap::AsyncResultPtr Begin##Name(const service_ops::Name##Operation::Request& values,            \
                                   soap::AsyncCallback callback, soap::AsyncState state)           \
      override {                                                                                   \
    return Begin<service_ops::Name##Operation>(values, std::move(callback), std::move(state));     \
  }                                                                                                \
  service_ops::Name##Operation::Result End##Name(const soap::AsyncResultPtr& result) override {    \
    return End<service_ops::Name##Operation>(result);                                              \
  }                                                                                                \
  soap::AsyncResultPtr OnBegin##Name(const soap::ValueArray* values, soap::AsyncCallback callback, \
                                     soap::AsyncState state) {                                     \
    return OnBegin<service_ops::Name##Operation>(values, std::move(callback), std::move(state));   \
  }                                                                                                \
  soap::ValueArray OnEnd##Name(const soap::AsyncResultPtr& result) {                               \
    return OnEnd<service_ops::Name##Operation>(result);                                            \
  }                                                                                                \
  void On##Name##Completed(const soap::InvokeState& state) {                                       \
    OnCompleted<service_ops::Name##Operation>(state);                                              \
  }
  FA_ACCOUNT_SERVICE_OPERATIONS(FA_CLIENT_MEMBERS)
#undef FA_CLIENT_MEMBERS

 protected:
  std::shared_ptr<soap::ChannelBase> CreateChannel() override;

 private:
  // Per operation: its three step delegates (absent until its first start) and its event.
  template <class A>
  struct OperationSlot {
    using Args = A;
    std::shared_ptr<const BeginOperationDelegate> onBegin;
    std::shared_ptr<const EndOperationDelegate> onEnd;
    std::shared_ptr<const CompletionDelegate> onCompleted;
    CompletedEvent<Args> completed;
  };

  AccountServiceClientChannel& ContractChannel();

  template <class Delegate, class Method>
  std::shared_ptr<const Delegate> Bound(std::shared_ptr<const Delegate>& field, Method method) {
    // A short lock rather than atomic<shared_ptr>, whose load in libstdc++ 12 gives up its
    // internal lock without ordering: first starts on several threads at once raced.
    std::lock_guard lock(delegatesMutex_);
    if (!field) field = std::make_shared<const Delegate>(std::bind_front(method, this));
    return field;
  }

  // The request values of a start method and, when one more is given, the user state.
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

  std::mutex delegatesMutex_;
  // One slot per operation, in contract order, and SlotOf(Op) to find it.
#define FA_CLIENT_SLOT(Pos, Name, ...)                    \
  OperationSlot<Name##CompletedEventArgs> Name##_;        \
  OperationSlot<Name##CompletedEventArgs>& SlotOf(        \
      std::type_identity<service_ops::Name##Operation>) { \
    return Name##_;                                       \
  }
  FA_ACCOUNT_SERVICE_OPERATIONS(FA_CLIENT_SLOT)
#undef FA_CLIENT_SLOT
};
