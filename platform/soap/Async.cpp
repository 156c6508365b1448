/*
 * Lets threads block on one mutex-guarded flag until a call ends, and throws a stored outcome.
 */
#include "soap/Async.h"

#include "system/Exceptions.h"

namespace soap {

bool AsyncResult::IsCompleted() const {
  std::lock_guard lock(mutex_);
  return completed_;
}

void AsyncResult::Wait() const {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return completed_; });
}

void AsyncResult::MarkCompleted() {
  {
    std::lock_guard lock(mutex_);
    completed_ = true;
  }
  // Notified after the lock is released, so a woken waiter can take the mutex at once.
  done_.notify_all();
}

void AsyncCompletedEventArgs::RaiseExceptionIfNecessary() const {
  if (error_) throw sys::TargetInvocationException(error_);
  if (cancelled_) throw sys::InvalidOperationException(kCancelledMessage);
}

}  // namespace soap
