#pragma once

#include <string_view>

#include "soap/Async.h"

namespace soap {

class ClientBase;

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

  // values: one element per request value in contract order, or nullptr for none.
  AsyncResultPtr BeginInvoke(std::string_view operation, const ValueArray* values,
                             AsyncCallback callback, AsyncState state);
  // outs receives output values (no operation of ours has any). Waits if the call is still
  // under way.
  Value EndInvoke(std::string_view operation, ValueArray& outs, const AsyncResultPtr& result);

 private:
  ClientBase& client_;
};

}  // namespace soap
