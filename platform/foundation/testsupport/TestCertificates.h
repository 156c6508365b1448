#pragma once

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace fdn {

// A certificate authority and a server certificate it signed for 127.0.0.1 and localhost, both
// made when constructed (nothing read from disk), so tests and doubles can serve https that a
// client trusts only when told to trust this authority. Valid from an hour ago for a day.
class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // The authority's certificate as PEM.
  std::string AuthorityPem() const;
  // Writes it to `path` (what fdn::HttpClient::TrustAuthoritiesIn takes); throws
  // std::runtime_error when the file cannot be written.
  void WriteAuthorityFile(const std::string& path) const;

  // A server answering https with the server certificate.
  std::unique_ptr<httplib::Server> NewServer() const;
  // TLS handshakes (full or resumed) a server made by NewServer has completed; 0 for any other
  // server.
  static long CompletedHandshakes(const httplib::Server& server);

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace fdn
