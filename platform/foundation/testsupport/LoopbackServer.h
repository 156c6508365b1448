#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace fdn {

// An HTTP server on 127.0.0.1 and an ephemeral port, for tests. Routes are set in `configure`,
// before the server starts (the serving thread reads them without a lock). Accepting connections
// when the constructor returns; stopped and joined by the destructor.
class LoopbackServer {
 public:
  explicit LoopbackServer(const std::function<void(httplib::Server&)>& configure = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (path starts with '/').
  std::string Url(std::string_view path = "/") const;
  httplib::Server& server() { return server_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A loopback port with nothing listening on it (bound, then released), for refused connections.
int UnusedLoopbackPort();

}  // namespace fdn
