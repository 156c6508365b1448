#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/HttpClient.h"
#include "foundation/MainLoop.h"
#include "system/Task.h"

namespace fdn {

// What a background request came to: its value, or the text of the failure its work threw.
template <class T>
struct RequestOutcome {
  std::optional<T> Value;
  std::string Error;
};

// Work (usually a download) on the thread pool whose outcome is handed to the main thread, where
// `done` runs, unless the request was cancelled first. The work gets the request's cancel token
// to put into its HttpOptions, so cancelling also ends the transfer under way. Nothing waits:
// the main loop keeps running while the work does.
//
// Start and Cancel on the main thread: `done` runs there too, so after Cancel it never runs.
// `done` may outlive whatever it refers to; give it weak references.
class BackgroundRequest {
 public:
  template <class T>
  using Work = std::function<T(const std::shared_ptr<const CancelToken>&)>;
  template <class T>
  using Done = std::function<void(RequestOutcome<T>)>;

  template <class T>
  static std::shared_ptr<BackgroundRequest> Start(Work<T> work, Done<T> done) {
    auto request = std::shared_ptr<BackgroundRequest>(new BackgroundRequest);
    auto token = request->token_;
    request->task_ = sys::Task::Run([token, work = std::move(work), done = std::move(done)] {
      auto outcome = std::make_shared<RequestOutcome<T>>();
      if (!token->IsCancelled()) {
        try {
          outcome->Value = work(token);
        } catch (const std::exception& e) {
          outcome->Error = e.what();
        }
      }
      performOnMainThread(
          [token, done, outcome] {
            if (!token->IsCancelled()) done(std::move(*outcome));
          },
          false);
    });
    return request;
  }

  // `done` will not run; a transfer under way ends soon. Idempotent.
  void Cancel() { token_->Cancel(); }
  bool IsCancelled() const { return token_->IsCancelled(); }
  // The pool task: done once the work has ended and its outcome is posted to the main loop.
  const sys::TaskPtr& Task() const { return task_; }

  // Cancels the request the pointer holds, if any, and forgets it.
  static void CancelAndReset(std::shared_ptr<BackgroundRequest>& request) {
    if (request) request->Cancel();
    request.reset();
  }

 private:
  BackgroundRequest() = default;

  std::shared_ptr<CancelToken> token_ = std::make_shared<CancelToken>();
  sys::TaskPtr task_;
};

}  // namespace fdn
