#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/HttpClient.h"
#include "foundation/NSData.h"
#include "foundation/NSURL.h"
#include "foundation/testsupport/LoopbackServer.h"

using fdn::HttpClient;
using fdn::HttpError;
using fdn::HttpOptions;
using fdn::LoopbackServer;

namespace {

using Clock = std::chrono::steady_clock;

// Holds a handler until the test lets it go, so a stalled server never outlives its test.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
  }
  // Whether the gate opened within the time.
  bool WaitFor(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, time, [&] { return open_; });
  }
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
              while (!gate_.WaitFor(std::chrono::milliseconds(100))) {
                if (!sink.write("t", 1)) return false;
              }
              sink.done();
              return true;
            });
          });
          s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(64 * 1024, 'x'), "text/plain");
          });
          s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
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
            res.set_header("X-Offered", req.get_header_value("Accept-Encoding"));
            res.set_content(std::string(20000, 'z'), "text/xml");
          });
          s.Post("/soap", [](const httplib::Request& req, httplib::Response& res) {
            res.status = req.get_header_value("SOAPAction") == "\"urn:Login\"" ? 500 : 400;
            res.set_content("<fault>" + req.body + "</fault>", "text/xml");
          });
        }) {}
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
  EXPECT_EQ(response.headers["x-custom"], "yes");
  auto bytes = HttpClient::GetBytes(server_.Url("/text"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
}

TEST_F(HttpClientTest, SpacesInTheAddressAreEncodedBeforeTheRequest) {
  EXPECT_EQ(HttpClient::GetString(server_.Url("/bids?loc=North Fork")), "bids");
  EXPECT_EQ(SeenLocation(), "North Fork");
}

TEST_F(HttpClientTest, GetFollowsRedirects) {
  EXPECT_EQ(HttpClient::GetString(server_.Url("/moved")), "hello");
}

TEST_F(HttpClientTest, GetKeepsAnErrorStatusAndItsBody) {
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
  EXPECT_EQ(response.headers["content-encoding"], "gzip");
  const std::string offered = response.headers["x-offered"];
  EXPECT_NE(offered.find("gzip"), std::string::npos) << offered;
  EXPECT_EQ(offered.find("br"), std::string::npos) << offered;
  EXPECT_EQ(offered.find("zstd"), std::string::npos) << offered;
}

struct FailureCase {
  const char* name;
  const char* path;  // nullptr: a port nobody listens on
  HttpError::Kind kind;
  const char* message;
};

class HttpFailures : public HttpClientTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailures, EndInTheirFailureWithinTheirBound) {
  const FailureCase& c = GetParam();
  std::string url = c.path ? server_.Url(c.path)
                           : "http://127.0.0.1:" + std::to_string(fdn::UnusedLoopbackPort()) + "/";
  auto start = Clock::now();
  try {
    HttpClient::GetString(url, ShortOptions());
    ADD_FAILURE() << "no failure";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.GetKind(), c.kind);
    EXPECT_STREQ(e.what(), c.message);
    EXPECT_EQ(std::string(e.what()).find(std::to_string(server_.Port())), std::string::npos);
  }
  // Far below the stalled handler's 30 s: the client's own bounds ended the request.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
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

// A listener that never accepts, with its queue already full: the kernel drops further
// handshakes, so a connection attempt hangs until the client gives up.
class Unanswering {
 public:
  Unanswering() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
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
    EXPECT_EQ(e.Status(), 404);
  }
}

TEST_F(HttpClientTest, BadAddressesAndHeadersAreRejectedBeforeAnyRequest) {
  EXPECT_THROW(HttpClient::Get("not a url"), sys::FormatException);
  EXPECT_THROW(HttpClient::Get("ftp://127.0.0.1/file"), sys::ArgumentException);
  EXPECT_THROW(HttpClient::Post(server_.Url("/soap"), {{"X-A", "1\r\nX-Injected: 2"}}, "b"),
               sys::ArgumentException);
}

TEST_F(HttpClientTest, ConcurrentRequestsFromManyThreadsAllSucceed) {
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

  EXPECT_EQ(NSData::dataWithContentsOfURL(NSURL::URLWithString(server_.Url("/missing"))), nullptr);
  EXPECT_EQ(NSData::dataWithContentsOfURL(std::shared_ptr<NSURL>()), nullptr);
  EXPECT_EQ(NSData::dataWithContentsOfURL(NSURL::URLWithString("tel:5551234")), nullptr);
}

}  // namespace
