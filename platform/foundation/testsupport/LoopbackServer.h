#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace fdn {

class TestCertificates;

// An HTTP server (https with `tls`'s server certificate when given) on 127.0.0.1 and an ephemeral
// port, for tests. Routes are set in `configure`, before the server starts (the serving thread
// reads them without a lock). Accepting connections when the constructor returns; stopped and
// joined by the destructor.
class LoopbackServer {
 public:
  explicit LoopbackServer(const std::function<void(httplib::Server&)>& configure = {},
                          const TestCertificates* tls = nullptr);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (path starts with '/'); https when serving it.
  std::string Url(std::string_view path = "/") const;
  httplib::Server& server() { return *server_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_ = "http";
  int port_ = 0;
  std::thread thread_;
};

// A cpp-httplib server set up as a real one would be: a client keeps its connection for as long
// as it makes requests, and enough workers serve kept idle connections (each holds one) and new
// ones. https with `tls`'s server certificate when given.
std::unique_ptr<httplib::Server> NewTestServer(const TestCertificates* tls = nullptr);

// Stops a server made by NewTestServer. cpp-httplib's stop waits until every kept connection has
// been idle for its keep-alive time (seconds), so the client in this process closes its idle
// ones first.
void StopTestServer(httplib::Server& server);

// "<scheme>://127.0.0.1:<port>" + path: the address of a test server.
std::string LoopbackUrl(std::string_view scheme, int port, std::string_view path);

// A loopback port with nothing listening on it (bound, then released), for refused connections.
int UnusedLoopbackPort();

}  // namespace fdn
