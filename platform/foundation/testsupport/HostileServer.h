#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/testsupport/LoopbackServer.h"

namespace fdn {

// A loopback server that treats every GET, whatever its path, the way a server that has gone bad
// would: it accepts and never answers, trickles a byte at a time, or serves a body it was given
// (a picture declaring a huge size, say). For tests of what a client does meanwhile, and for
// measuring the app against it. Held replies end when the server is destroyed (first thing).
class HostileServer {
 public:
  enum class Mode { Silent, Trickle, Body };

  // Body serves `body` as `contentType`; Trickle sends one byte of it every `trickleSeconds`
  // ("<" when empty), forever.
  explicit HostileServer(Mode mode, std::string body = {}, std::string contentType = "text/plain",
                         double trickleSeconds = 1.0);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  int Port() const { return server_->Port(); }
  std::string Url(std::string_view path) const { return server_->Url(path); }
  // Requests that have arrived so far.
  int Requests() const { return requests_.load(); }
  // Waits (really) until at least `count` requests have arrived; false after `seconds` without.
  bool WaitForRequests(int count, double seconds = 10);
  // Ends every reply held or trickling; later requests get an empty 503.
  void Release();

 private:
  // Sleeps up to the seconds, or until released; true once released.
  bool WaitReleased(double seconds);

  const Mode mode_;
  const std::string body_;
  const std::string contentType_;
  const double trickleSeconds_;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  std::condition_variable arrived_;
  bool isReleased_ = false;
  std::unique_ptr<LoopbackServer> server_;
};

}  // namespace fdn
