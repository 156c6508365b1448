/*
 * Answers each GET on a loopback server with a held reply, an endless chunked trickle or a fixed
 * body. The handler counts the request and wakes WaitForRequests; held and trickling replies then
 * sleep in WaitReleased until Release sets a flag that is not cleared again.
 */
#include "foundation/testsupport/HostileServer.h"

#include <chrono>

namespace fdn {

namespace {

// A handler holds a reply this long at most, so a test that forgets to release ends anyway.
constexpr double kLongestHold = 600;

}  // namespace

HostileServer::HostileServer(Mode mode, std::string body, std::string contentType,
                             double trickleSeconds)
    : mode_(mode),
      body_(std::move(body)),
      contentType_(std::move(contentType)),
      trickleSeconds_(trickleSeconds) {
  auto handle = [this](const httplib::Request&, httplib::Response& response) {
    {
      // The count is atomic, yet it changes under the mutex so that a waiter cannot test it, miss
      // the notification and sleep on.
      std::lock_guard lock(mutex_);
      ++requests_;
    }
    arrived_.notify_all();
    switch (mode_) {
      case Mode::Silent:
        WaitReleased(kLongestHold);
        response.status = 503;
        return;
      case Mode::Trickle:
        response.set_chunked_content_provider(
            contentType_,
            [this, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
              // The first byte goes out at once and later ones after the delay; false ends the
              // reply. A body "abc" wraps, so the fourth byte is 'a' again.
              if (WaitReleased(sent == 0 ? 0 : trickleSeconds_)) return false;
              const char byte = body_.empty() ? '<' : body_[sent % body_.size()];
              ++sent;
              return sink.write(&byte, 1);
            });
        return;
      case Mode::Body:
        response.set_content(body_, contentType_);
        return;
    }
  };
  // Capturing the local by reference works because the configuring callback runs inside this
  // constructor call and Get keeps its own copy.
  server_ = std::make_unique<LoopbackServer>(
      [&handle](httplib::Server& server) { server.Get(".*", handle); });
}

HostileServer::~HostileServer() {
  // Held workers must wake first: stopping the server waits for them, and they still use the mutex
  // and condition variables.
  Release();
  server_.reset();
}

void HostileServer::Release() {
  {
    std::lock_guard lock(mutex_);
    isReleased_ = true;
  }
  released_.notify_all();
}

bool HostileServer::WaitForRequests(int count, double seconds) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return requests_.load() >= count; });
}

bool HostileServer::WaitReleased(double seconds) {
  std::unique_lock lock(mutex_);
  return released_.wait_for(lock, std::chrono::duration<double>(seconds),
                            [this] { return isReleased_; });
}

}  // namespace fdn
