#pragma once

#include <any>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "soap/Value.h"

namespace soap {

// The caller's state object of a call: anything, or empty for none.
using AsyncState = std::any;

// The handle of a pending call. Completed exactly once, from the thread that ends the call;
// waiting for it is safe from any thread.
class AsyncResult {
 public:
  explicit AsyncResult(AsyncState state) : state_(std::move(state)) {}
  virtual ~AsyncResult() = default;

  const AsyncState& State() const { return state_; }
  bool IsCompleted() const;
  // Blocks until the call has ended.
  void Wait() const;

  // For the stack: marks the call ended and wakes waiters.
  void MarkCompleted();

 private:
  AsyncState state_;
  mutable std::mutex mutex_;
  mutable std::condition_variable done_;
  bool completed_ = false;
};

using AsyncResultPtr = std::shared_ptr<AsyncResult>;
using AsyncCallback = std::function<void(const AsyncResultPtr&)>;

// What the client base hands to a call's completion step.
struct InvokeState {
  std::optional<ValueArray> results;  // absent when the call failed
  std::exception_ptr error;
  bool cancelled = false;
  AsyncState userState;
};

// Outcome of an asynchronous call as completion handlers read it. Immutable once made, so it
// may be read from any thread.
class AsyncCompletedEventArgs {
 public:
  static constexpr const char* kCancelledMessage = "The operation was cancelled.";

  AsyncCompletedEventArgs(std::exception_ptr error, bool cancelled, AsyncState userState)
      : error_(std::move(error)), cancelled_(cancelled), userState_(std::move(userState)) {}
  virtual ~AsyncCompletedEventArgs() = default;

  const std::exception_ptr& Error() const { return error_; }
  bool Cancelled() const { return cancelled_; }
  const AsyncState& UserState() const { return userState_; }

 protected:
  // Throws sys::TargetInvocationException around a stored error, else
  // sys::InvalidOperationException for a cancelled call. The error is tested first.
  void RaiseExceptionIfNecessary() const;

 private:
  std::exception_ptr error_;
  bool cancelled_;
  AsyncState userState_;
};

}  // namespace soap
