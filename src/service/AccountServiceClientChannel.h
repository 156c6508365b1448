#pragma once

#include "service/AccountServiceContract.h"
#include "service/ReplyLimits.h"
#include "soap/Channel.h"

class AccountServiceClient;

// The channel an AccountServiceClient makes for itself: each Begin member puts its request
// values into a generic value array (texts and arrays as they are, value kinds tagged) and asks
// the stack to invoke the operation by name; each End member converts the stack's result to the
// operation's result kind (sys::InvalidCastException when it has another). Stateless.
class AccountServiceClientChannel final : public soap::ChannelBase, public IAccountServiceChannel {
 public:
  explicit AccountServiceClientChannel(AccountServiceClient& client);

#define FA_CHANNEL_MEMBERS(Pos, Name, ...)                                                      \
  soap::AsyncResultPtr Begin##Name(const service_ops::Name##Operation::Request& values,         \
                                   soap::AsyncCallback callback, soap::AsyncState state)        \
      override {                                                                                \
    return Begin<service_ops::Name##Operation>(values, std::move(callback), std::move(state));  \
  }                                                                                             \
  service_ops::Name##Operation::Result End##Name(const soap::AsyncResultPtr& result) override { \
    return End<service_ops::Name##Operation>(result);                                           \
  }
  FA_ACCOUNT_SERVICE_OPERATIONS(FA_CHANNEL_MEMBERS)
#undef FA_CHANNEL_MEMBERS

  // The request's values by operation name to the stack, which writes and sends the request and
  // holds the reply to what this operation's reply can carry (AccountReplyLimits).
  template <class Op>
  soap::AsyncResultPtr Begin(const typename Op::Request& values, soap::AsyncCallback callback,
                             soap::AsyncState state) {
    soap::ValueArray array = Op::ToValues(values);
    return BeginInvoke(Op::name, &array, std::move(callback), std::move(state),
                       AccountReplyLimits::For<Op>(values));
  }

  // The stack reads the reply; its result converted to the operation's result kind.
  template <class Op>
  typename Op::Result End(const soap::AsyncResultPtr& result) {
    soap::ValueArray outs;
    return Op::ResultFrom(EndInvoke(Op::name, outs, result));
  }
};
