/*
 * Exercises the HTTP client against servers on the loopback interface: replies, redirects,
 * failures, time-outs, size limits, connection reuse, TLS trust and cancellation. Most tests share
 * a fixture whose routes each provoke one behaviour, while a few raw-socket servers act out what a
 * proper HTTP server would not do. Handlers run on other threads, so what they share with a test
 * is guarded by a mutex or is atomic. Handlers that stall wait on a gate, which has to open before
 * their server is stopped. Connections and extra trust are kept by the client between calls, so
 * some tests count connections or handshakes to see reuse.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "foundation/HttpClient.h"
#include "foundation/NSData.h"
#include "foundation/NSURL.h"
#include "foundation/testsupport/HostileServer.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "foundation/testsupport/TestCertificates.h"

using fdn::HttpClient;
using fdn::HttpError;
using fdn::HttpOptions;
using fdn::LoopbackServer;
using fdn::TestCertificates;

namespace {

using Clock = std::chrono::steady_clock;

// Holds a handler until the test lets it go, so a stalled server never outlives its test.
class Gate {
 public:
  // The predicate covers a gate opened before the wait began as well as spurious wake-ups. After
  // 30 s the wait gives up, so a handler cannot hang for good.
  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
  }
  // Whether the gate opened within the time.
  bool WaitFor(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, time, [&] { return open_; });
  }
  // The flag changes under the mutex, so a waiter cannot check it, miss the notification and then
  // sleep. The gate never closes again, which makes a second call harmless: a test may open it and
  // the fixture's destructor opens it once more.
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Short enough that the stalled and trickling cases end quickly, long enough that a loaded
// machine or a sanitizer build still gets a prompt reply in before them.
HttpOptions ShortOptions() {
  // Each limit has its route: `/stall` is silent past the 1 s receive limit, `/trickle` keeps
  // sending until the 2 s total runs out, and both big replies hold 65536 bytes against the 1024
  // allowed.
  HttpOptions options;
  options.connectTimeout = 2;
  options.receiveTimeout = 1;
  options.totalTimeout = 2;
  options.maxResponseSize = 1024;
  return options;
}

class HttpClientTest : public testing::Test {
 protected:
  HttpClientTest()
      : server_([this](httplib::Server& s) {
          s.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Custom", "yes");
            res.set_content("hello", "text/plain");
          });
          s.Get("/bids", [this](const httplib::Request& req, httplib::Response& res) {
            {
              // The handler runs on a server thread while `SeenLocation` reads from the test's,
              // hence the shared mutex.
              std::lock_guard lock(mutex_);
              seenLocation_ = req.get_param_value("loc");
            }
            res.set_content("bids", "text/html");
          });
          s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
          });
          s.Get("/moved",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
          s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            gate_.Wait();
            res.set_content("late", "text/plain");
          });
          // One byte every 0.1 s: never silent for the receive time-out, never done.
          s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
              // The wait is both the 0.1 s pace and the way out: it returns false on each
              // time-out, so a byte is sent, and true once the gate opens. A failed write means
              // the client has gone, and false ends the reply.
              while (!gate_.WaitFor(std::chrono::milliseconds(100))) {
                if (!sink.write("t", 1)) return false;
              }
              sink.done();
              return true;
            });
          });
          s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            // Content set whole is sent with its length, so the client can refuse all 65536 bytes
            // from the headers alone.
            res.set_content(std::string(64 * 1024, 'x'), "text/plain");
          });
          s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // The same 65536 bytes, as 16 chunks of 4096, but with no length announced: the client
            // can only notice the excess by counting what arrives.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
              std::string chunk(4096, 'y');
              for (int i = 0; i < 16; ++i) {
                if (!sink.write(chunk.data(), chunk.size())) return false;
              }
              sink.done();
              return true;
            });
          });
          s.Post("/offered", [](const httplib::Request& req, httplib::Response& res) {
            // Sends the client's own Accept-Encoding back, so the test can see what was offered.
            // The long run of one letter compresses well.
            res.set_header("X-Offered", req.get_header_value("Accept-Encoding"));
            res.set_content(std::string(20000, 'z'), "text/xml");
          });
          // The client's port: one per connection.
          s.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
          });
          s.Post("/port", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
          });
          s.Post("/soap", [](const httplib::Request& req, httplib::Response& res) {
            // The status tells whether the header arrived intact: 500 only for the exact value
            // with its double quotes, 400 for another value or none.
            res.status = req.get_header_value("SOAPAction") == "\"urn:Login\"" ? 500 : 400;
            res.set_content("<fault>" + req.body + "</fault>", "text/xml");
          });
        }) {}
  // A destructor's body runs before the members are destroyed, so stalled handlers are let go
  // before `server_` is stopped; otherwise stopping could wait for the gate's 30 s.
  ~HttpClientTest() override { gate_.Open(); }

  std::string SeenLocation() {
    std::lock_guard lock(mutex_);
    return seenLocation_;
  }

  Gate gate_;
  std::mutex mutex_;
  std::string seenLocation_;
  LoopbackServer server_;  // last: stopped before the members its handlers use go away
};

TEST_F(HttpClientTest, GetReturnsBodyStatusAndHeaders) {
  EXPECT_EQ(HttpClient::GetString(server_.Url("/text")), "hello");
  auto response = HttpClient::Get(server_.Url("/text"));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "hello");
  // The server sent the name as `X-Custom`; callers can look it up in lower case.
  EXPECT_EQ(response.headers["x-custom"], "yes");
  auto bytes = HttpClient::GetBytes(server_.Url("/text"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
}

TEST_F(HttpClientTest, SpacesInTheAddressAreEncodedBeforeTheRequest) {
  // A bare space would end the target in the HTTP request line. The server decodes the parameter,
  // so seeing the space again shows it was encoded once, not twice.
  EXPECT_EQ(HttpClient::GetString(server_.Url("/bids?loc=North Fork")), "bids");
  EXPECT_EQ(SeenLocation(), "North Fork");
}

TEST_F(HttpClientTest, GetFollowsRedirects) {
  EXPECT_EQ(HttpClient::GetString(server_.Url("/moved")), "hello");
}

TEST_F(HttpClientTest, GetKeepsAnErrorStatusAndItsBody) {
  // `Get` hands back an error status as a normal response, whereas `GetString` throws for the same
  // page.
  auto response = HttpClient::Get(server_.Url("/missing"));
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "no such page");
}

TEST_F(HttpClientTest, PostSendsHeadersAndBodyAndReturnsAFaultStatusWithItsBody) {
  auto response =
      HttpClient::Post(server_.Url("/soap"),
                       {{"SOAPAction", "\"urn:Login\""}, {"Content-Type", "text/xml"}}, "<env/>");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "<fault><env/></fault>");

  // Without the SOAPAction header the route answers 400, and an empty body is still a valid
  // request.
  auto empty = HttpClient::Post(server_.Url("/soap"), {}, "");
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(empty.body, "<fault></fault>");
}

// A server that is offered brotli may spend most of a second compressing one reply (this one
// does, at its slowest setting); gzip is cheap and still decoded transparently.
TEST_F(HttpClientTest, RepliesComeCompressedOnlyInCheapFormsAndArriveDecoded) {
  auto response = HttpClient::Post(server_.Url("/offered"), {}, "<env/>");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, std::string(20000, 'z'));
  // The header still names the encoding used on the wire, although the body above is already
  // decoded to its 20000 bytes.
  EXPECT_EQ(response.headers["content-encoding"], "gzip");
  const std::string offered = response.headers["x-offered"];
  EXPECT_NE(offered.find("gzip"), std::string::npos) << offered;
  EXPECT_EQ(offered.find("br"), std::string::npos) << offered;
  EXPECT_EQ(offered.find("zstd"), std::string::npos) << offered;
}

// One failing request with the kind and the exact text it must end in. The name becomes part of
// the test's name, so it must be unique and made of letters, digits or underscores.
struct FailureCase {
  const char* name;
  const char* path;  // nullptr: a port nobody listens on
  HttpError::Kind kind;
  const char* message;
};

class HttpFailures : public HttpClientTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailures, EndInTheirFailureWithinTheirBound) {
  const FailureCase& c = GetParam();
  // The unused port is only known at run time, so the table marks that case with a null path and
  // the address is built here.
  std::string url = c.path ? server_.Url(c.path)
                           : "http://127.0.0.1:" + std::to_string(fdn::UnusedLoopbackPort()) + "/";
  auto start = Clock::now();
  try {
    HttpClient::GetString(url, ShortOptions());
    ADD_FAILURE() << "no failure";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.GetKind(), c.kind);
    EXPECT_STREQ(e.what(), c.message);
    // The failure's text must not give away the server's port.
    EXPECT_EQ(std::string(e.what()).find(std::to_string(server_.Port())), std::string::npos);
  }
  // Far below the stalled handler's 30 s: the client's own bounds ended the request.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  // Lets a stalled or trickling handler finish now.
  gate_.Open();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HttpFailures,
    testing::Values(FailureCase{"NotFound", "/missing", HttpError::Kind::Status,
                                "The server answered with HTTP status 404."},
                    FailureCase{"Refused", nullptr, HttpError::Kind::Refused,
                                "Could not connect to the server."},
                    FailureCase{"TimedOut", "/stall", HttpError::Kind::Timeout,
                                "The request timed out."},
                    FailureCase{"TrickledPastTheDeadline", "/trickle", HttpError::Kind::Timeout,
                                "The request timed out."},
                    FailureCase{"TooLargeByLength", "/big", HttpError::Kind::TooLarge,
                                "The response exceeded the maximum size."},
                    FailureCase{"TooLargeChunked", "/big-chunked", HttpError::Kind::TooLarge,
                                "The response exceeded the maximum size."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A socket listening on a loopback port of its own (in `address`), or -1.
int Listen(int backlog, sockaddr_in& address) {
  // The caller passes a zeroed address, so the port is 0 and the kernel picks a free one;
  // `getsockname` then writes the chosen port back into `address`.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The order matters: bind, listen, then ask for the port. A failure at any step, including a
  // socket that could not be made, ends in -1.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::listen(listener, backlog) == 0 &&
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    return listener;
  ::close(listener);
  return -1;
}

// A listener that never accepts, with its queue already full: the kernel drops further
// handshakes, so a connection attempt hangs until the client gives up.
class Unanswering {
 public:
  // Linux still queues one finished connection for a backlog of 0, so two fillers are used to fill
  // it. If the listener cannot be set up, the port stays 0, which the test checks first.
  Unanswering() {
    sockaddr_in address{};
    listener_ = Listen(0, address);
    if (listener_ < 0) return;
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      // Non-blocking, because a filler whose handshake is dropped would otherwise hold up the
      // constructor.
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // The connects return before their handshakes are done, so the queue gets a moment to fill.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~Unanswering() {
    for (int filler : fillers_) ::close(filler);
    ::close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int fillers_[2] = {-1, -1};
  int port_ = 0;
};

TEST(HttpConnect, AServerThatNeverAnswersTheHandshakeTimesOutWithinTheConnectBound) {
  Unanswering server;
  ASSERT_GT(server.Port(), 0);
  HttpOptions options;
  // Only the connect limit is shortened, so a prompt end comes from that limit and not from the
  // receive or total one.
  options.connectTimeout = 0.3;
  auto start = Clock::now();
  try {
    HttpClient::Get("http://127.0.0.1:" + std::to_string(server.Port()) + "/", options);
    ADD_FAILURE() << "no failure";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.GetKind(), HttpError::Kind::Timeout);
    EXPECT_STREQ(e.what(), HttpError::kTimeoutMessage);
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HttpClientTest, StatusFailureCarriesTheStatus) {
  try {
    HttpClient::GetString(server_.Url("/missing"));
    ADD_FAILURE() << "no failure";
  } catch (const HttpError& e) {
    // Callers can read the number itself instead of taking it out of the message.
    EXPECT_EQ(e.Status(), 404);
  }
}

// The first address does not parse, the second parses but has a scheme the client does not speak,
// and the third call has a line break in a header value, which would otherwise start a header of
// its own.
TEST_F(HttpClientTest, BadAddressesAndHeadersAreRejectedBeforeAnyRequest) {
  EXPECT_THROW(HttpClient::Get("not a url"), sys::FormatException);
  EXPECT_THROW(HttpClient::Get("ftp://127.0.0.1/file"), sys::ArgumentException);
  EXPECT_THROW(HttpClient::Post(server_.Url("/soap"), {{"X-A", "1\r\nX-Injected: 2"}}, "b"),
               sys::ArgumentException);
}

TEST_F(HttpClientTest, ConcurrentRequestsFromManyThreadsAllSucceed) {
  // Atomic because all the threads add to it: 8 threads with 5 requests each make 40.
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        if (HttpClient::GetString(server_.Url("/text")) == "hello") ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, 40);
}

TEST_F(HttpClientTest, DataWithContentsOfUrlGivesBytesOrNothing) {
  auto data = NSData::dataWithContentsOfURL(NSURL::URLWithString(server_.Url("/text")));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data->bytes(), data->bytes() + data->length()), "hello");

  // An error status, a null URL and a scheme that is not HTTP all give null and not an exception.
  EXPECT_EQ(NSData::dataWithContentsOfURL(NSURL::URLWithString(server_.Url("/missing"))), nullptr);
  EXPECT_EQ(NSData::dataWithContentsOfURL(std::shared_ptr<NSURL>()), nullptr);
  EXPECT_EQ(NSData::dataWithContentsOfURL(NSURL::URLWithString("tel:5551234")), nullptr);
}

// The route answers with the client's port, which differs per connection. Eight requests, GET and
// POST in turn, must leave a single port in the set, so both methods share the kept connection.
TEST_F(HttpClientTest, RequestsOneAfterAnotherRideOneConnection) {
  std::set<std::string> ports;
  for (int i = 0; i < 4; ++i) {
    ports.insert(HttpClient::GetString(server_.Url("/port")));
    ports.insert(HttpClient::Post(server_.Url("/port"), {}, "body").body);
  }
  EXPECT_EQ(ports.size(), 1u);
}

// A raw HTTP/1.1 server that answers the first request of the first connection with a
// kept-alive reply, then closes every connection as soon as a request arrives on it, without an
// answer: the client's kept connection dies under its next request. With `answerAfterwards`,
// every later connection gets its answer.
class ClosingServer {
 public:
  // The thread starts last, once the listener and port are set. If listening fails, no thread is
  // started and the port stays 0.
  explicit ClosingServer(bool answerAfterwards) : answerAfterwards_(answerAfterwards) {
    sockaddr_in address{};
    listener_ = Listen(8, address);
    if (listener_ < 0) return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The flag is set first, so the loop does not go round again, and shutting the listener down
  // wakes a blocked `accept` on Linux. The listener is closed only after the join, because the
  // thread uses its descriptor until then.
  ~ClosingServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::shutdown(current_.load(), SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int Connections() const { return connections_; }

 private:
  // Reads one request (head and a Content-Length body); false when the peer went away first.
  static bool ReadRequest(int fd) {
    std::string data;
    char buffer[4096];
    for (;;) {
      size_t end = data.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t length = 0;
        size_t at = data.find("Content-Length: ");
        // 16 is the length of `Content-Length: `, so parsing starts at the digits. The check
        // against `end` keeps the same words in a body from counting.
        if (at != std::string::npos && at < end) length = std::strtoul(&data[at + 16], nullptr, 10);
        // The 4 is the blank line that ends the head. For the body `body` the length is 4, so the
        // request is complete at `end + 8` bytes.
        if (data.size() >= end + 4 + length) return true;
      }
      // A request may arrive in pieces, so each read is appended and the whole text is looked at
      // again.
      ssize_t got = ::read(fd, buffer, sizeof(buffer));
      if (got <= 0) return false;
      data.append(buffer, static_cast<size_t>(got));
    }
  }
  static void Answer(int fd) {
    // The length of 2 matches `ok`, so the client knows where the reply ends without the
    // connection closing, and can keep it.
    static constexpr char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    // One less than the array's size, to leave out the terminating zero.
    [[maybe_unused]] auto written = ::write(fd, kReply, sizeof(kReply) - 1);
  }
  // Handles one connection at a time and ends when `accept` fails.
  void Serve() {
    while (!stopping_) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      current_ = fd;
      // Counted on accept, before anything is read, so a connection that gets no answer counts
      // too.
      bool first = ++connections_ == 1;
      // The request is read before `answerAfterwards_` is looked at, so a connection that gets no
      // answer is still closed only after its request arrived.
      if (ReadRequest(fd) && (first || answerAfterwards_)) {
        Answer(fd);
        if (first) ReadRequest(fd);  // the client's next request on this connection: closed
      }
      ::close(fd);
    }
  }

  bool answerAfterwards_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic because the serving thread writes it while the test's thread reads it; the two members
  // below are shared in the same way.
  std::atomic<int> current_{-1};
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  // Declared last, so the members the thread uses are initialised before it.
  std::thread thread_;
};

TEST(HttpKeptConnection, OneTheServerClosedIsReplacedOnceWithoutTheCallerNoticing) {
  for (bool post : {false, true}) {
    SCOPED_TRACE(post ? "POST" : "GET");
    auto request = [post](const std::string& url) {
      return post ? HttpClient::Post(url, {}, "body", ShortOptions()).body
                  : HttpClient::GetString(url, ShortOptions());
    };
    {
      ClosingServer server(true);
      // The first request is answered on connection 1. The second goes out on it, finds it closed
      // and is sent again on connection 2, which answers: two connections in all.
      EXPECT_EQ(request(server.Url()), "ok");
      EXPECT_EQ(request(server.Url()), "ok");
      EXPECT_EQ(server.Connections(), 2);
    }
    {
      // The new connection failing as well is the request's failure: no second retry.
      ClosingServer server(false);
      EXPECT_EQ(request(server.Url()), "ok");
      // Connection 2 is closed unanswered as well, and the failure reaches the caller. Another
      // retry would have raised the count to 3.
      EXPECT_THROW(request(server.Url()), HttpError);
      EXPECT_EQ(server.Connections(), 2);
    }
  }
}

// Puts the extra authorities back to none when the test ends, whatever happened.
struct TrustScope {
  // The setting is static and would otherwise carry over into later tests, even when an ASSERT
  // leaves this one early.
  ~TrustScope() { HttpClient::TrustAuthoritiesIn(""); }
};

TEST(HttpsTrust, AnExtraAuthorityAddsTrustAndItsConnectionIsKeptWithOneHandshake) {
  TestCertificates certificates;
  LoopbackServer server(
      [](httplib::Server& s) {
        s.Get("/text", [](const httplib::Request&, httplib::Response& res) {
          res.set_content("hello", "text/plain");
        });
      },
      &certificates);
  ASSERT_EQ(server.Url().rfind("https://", 0), 0u);
  ScratchFolder folder("fieldapp-trust");
  const std::string authorityFile = (folder / "authority.pem").string();
  certificates.WriteAuthorityFile(authorityFile);
  // Declared after the folder, so it is destroyed first and the trust is reset while the folder
  // object still exists.
  TrustScope scope;

  auto expectRefused = [&](const char* why) {
    SCOPED_TRACE(why);
    try {
      HttpClient::GetString(server.Url("/text"), ShortOptions());
      ADD_FAILURE() << "the server was trusted";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.GetKind(), HttpError::Kind::Transport);
      EXPECT_STREQ(e.what(), "A secure connection to the server could not be made.");
    }
  };
  expectRefused("the system's store alone");

  HttpClient::TrustAuthoritiesIn(authorityFile);
  // The count is taken before the requests and subtracted, so only theirs matter: three requests
  // with one handshake mean that the last two reused the connection.
  const long before = TestCertificates::CompletedHandshakes(server.server());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(HttpClient::GetString(server.Url("/text")), "hello");
  EXPECT_EQ(TestCertificates::CompletedHandshakes(server.server()) - before, 1);

  // Trust taken back applies at once: the connection verified under it is not reused.
  HttpClient::TrustAuthoritiesIn("");
  expectRefused("trust taken back");
  // Naming a missing file does not throw here; the next request is refused instead, so a bad path
  // never widens trust.
  HttpClient::TrustAuthoritiesIn((folder / "missing.pem").string());
  expectRefused("an authorities file that cannot be read");
}

}  // namespace

namespace {

TEST(HttpClientCancelTest, ACancelledRequestEndsAtOnceWhileTheServerHoldsItsReply) {
  // One server sends nothing and the other keeps sending slowly, so the cancel has to work both
  // while the client waits and while data is coming in.
  for (auto mode : {fdn::HostileServer::Mode::Silent, fdn::HostileServer::Mode::Trickle}) {
    fdn::HostileServer server(mode, "", "text/plain", 0.02);
    auto token = std::make_shared<fdn::CancelToken>();
    fdn::HttpOptions options;
    options.cancel = token;
    std::promise<fdn::HttpError::Kind> ended;
    std::thread request([&] {
      try {
        fdn::HttpClient::GetString(server.Url("/held"), options);
        // Stands for a request that returned normally; any kind but `Cancelled` fails the check
        // below.
        ended.set_value(fdn::HttpError::Kind::Status);
      } catch (const fdn::HttpError& e) {
        ended.set_value(e.GetKind());
      }
    });
    ASSERT_TRUE(server.WaitForRequests(1));
    token->Cancel();
    auto outcome = ended.get_future();
    // An EXPECT, so that a late end is reported and the thread is still joined: destroying a
    // joinable `std::thread` would end the program.
    EXPECT_EQ(outcome.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    request.join();
    EXPECT_EQ(outcome.get(), fdn::HttpError::Kind::Cancelled);
  }
  // One cancelled before it starts never reaches the server.
  fdn::HostileServer server(fdn::HostileServer::Mode::Body, "never");
  auto token = std::make_shared<fdn::CancelToken>();
  token->Cancel();
  fdn::HttpOptions options;
  options.cancel = token;
  EXPECT_THROW(fdn::HttpClient::GetString(server.Url("/"), options), fdn::HttpError);
  // The count shows that the token is looked at before anything is sent, not only during the
  // transfer.
  EXPECT_EQ(server.Requests(), 0);
}

}  // namespace
