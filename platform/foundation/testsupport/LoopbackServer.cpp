#include "foundation/testsupport/LoopbackServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "foundation/HttpClient.h"
#include "foundation/testsupport/TestCertificates.h"

namespace fdn {

LoopbackServer::LoopbackServer(const std::function<void(httplib::Server&)>& configure,
                               const TestCertificates* tls)
    : server_(NewTestServer(tls)), scheme_(tls ? "https" : "http") {
  if (configure) configure(*server_);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server: could not bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the loop is running would be lost, and the destructor would never return.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      thread_.detach();
      throw std::runtime_error("loopback server: did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

LoopbackServer::~LoopbackServer() {
  StopTestServer(*server_);
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::Url(std::string_view path) const {
  return LoopbackUrl(scheme_, port_, path);
}

std::string LoopbackUrl(std::string_view scheme, int port, std::string_view path) {
  // Appended rather than joined with +: GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
  std::string url(scheme);
  url += "://127.0.0.1:";
  url += std::to_string(port);
  url += path;
  return url;
}

std::unique_ptr<httplib::Server> NewTestServer(const TestCertificates* tls) {
  // cpp-httplib closes a connection after 5 requests, and serves 8 connections at a time.
  constexpr size_t kKeepAliveRequests = 100000;
  constexpr size_t kWorkers = 24;
  auto server = tls ? tls->NewServer() : std::make_unique<httplib::Server>();
  server->set_keep_alive_max_count(kKeepAliveRequests);
  server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server->set_socket_options([](socket_t sock) {
    httplib::default_socket_options(sock);
    // cpp-httplib writes a reply's head and body apart; on a kept connection Nagle's algorithm
    // holds the body back for the client's delayed acknowledgement, 40 ms a reply. Accepted
    // sockets inherit the listener's setting.
    int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  });
  return server;
}

void StopTestServer(httplib::Server& server) {
  HttpClient::CloseIdleConnections();
  server.stop();
}

int UnusedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("loopback port: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  if (port <= 0) throw std::runtime_error("loopback port: could not bind");
  return port;
}

}  // namespace fdn
