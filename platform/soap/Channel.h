#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

#include "soap/Async.h"

namespace soap {

class ClientBase;

// What one reply may hold, set per call from its operation and request values, so that a reply is
// refused by what it can carry rather than by what the binding allows every reply.
struct ReplyLimits {
  // Bytes of the reply's body, counted as they arrive (after content decoding); the binding's
  // limit when that is smaller. Past it the call fails before anything is parsed.
  std::size_t bytes = std::numeric_limits<std::size_t>::max();
  // Records in any one array of the reply, the result's or a record's; past it the call fails.
  std::size_t records = std::numeric_limits<std::size_t>::max();
};

// Turns a call of a contract operation into one SOAP request over HTTP(S). BeginInvoke writes
// the request on the calling thread (failures there leave BeginInvoke) and sends it from a pool
// thread, which then calls the callback; EndInvoke, normally on that thread, reads the reply and
// returns the result or throws the call's failure. Holds no state between calls. The owning
// client outlives its channel.
class ChannelBase {
 public:
  explicit ChannelBase(ClientBase& client) : client_(client) {}
  virtual ~ChannelBase() = default;
  ChannelBase(const ChannelBase&) = delete;
  ChannelBase& operator=(const ChannelBase&) = delete;

  ClientBase& Client() const { return client_; }

  // values: one element per request value in contract order, or nullptr for none. A reply past
  // the limits fails the call with CommunicationException (kTooLargeMessage).
  AsyncResultPtr BeginInvoke(std::string_view operation, const ValueArray* values,
                             AsyncCallback callback, AsyncState state,
                             const ReplyLimits& limits = {});
  // outs receives output values (no operation of ours has any). Waits if the call is still
  // under way.
  Value EndInvoke(std::string_view operation, ValueArray& outs, const AsyncResultPtr& result);

 private:
  ClientBase& client_;
};

}  // namespace soap
