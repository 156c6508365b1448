#include "foundation/HttpClient.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/NSURL.h"

namespace fdn {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 10;
constexpr const char* kNotFoundMessage = "The server could not be found.";
constexpr const char* kSecureMessage = "A secure connection to the server could not be made.";
constexpr const char* kTransportMessage = "The network connection failed.";
constexpr const char* kBadAddressMessage = "The address is not a valid URL.";
constexpr const char* kSchemeMessage = "Only http and https addresses are supported.";
constexpr const char* kBadHeaderMessage = "A request header holds a line break.";
constexpr const char* kAcceptedEncodings = "gzip, deflate";

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl's global init (and OpenSSL's with it) runs once at program start, on the main thread,
// before any worker exists: curl asks for that, and OpenSSL then keeps its one-time state with
// the main thread instead of leaving it behind with whichever worker thread fetched first.
[[maybe_unused]] const bool kCurlInitialisedAtStart = (EnsureCurlInitialised(), true);

std::atomic<bool> gAborted{false};

void ThrowIfAborted(const HttpOptions& options) {
  if (gAborted.load(std::memory_order_relaxed))
    throw HttpError(HttpError::Kind::Transport, kTransportMessage);
  if (options.cancel && options.cancel->IsCancelled())
    throw HttpError(HttpError::Kind::Cancelled, HttpError::kCancelledMessage);
}

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Name lookups and TLS sessions, shared by every handle that trusts the same authorities: a
// handle made for a new thread still skips the lookup and resumes the TLS session another handle
// made. Connections themselves are not shared this way (curl does not support one connection
// cache across concurrent threads); they stay with the handle that made them, see HandlePool.
class Share {
 public:
  // Never freed: a share made for trust that has since changed may still serve a request.
  static CURLSH* For(const std::string& trust) {
    static std::mutex mutex;
    static auto* shares = new std::map<std::string, Share*>;
    std::lock_guard lock(mutex);
    auto& share = (*shares)[trust];
    if (!share) share = new Share;
    return share->handle_;
  }

 private:
  Share() {
    EnsureCurlInitialised();
    handle_ = curl_share_init();
    if (!handle_) return;
    curl_share_setopt(handle_, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(handle_, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(handle_, CURLSHOPT_USERDATA, static_cast<void*>(this));
    curl_share_setopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }

  static std::mutex& MutexFor(curl_lock_data data, void* user) {
    auto& share = *static_cast<Share*>(user);
    auto index = static_cast<size_t>(data);
    return share.mutexes_[index < share.mutexes_.size() ? index : 0];
  }
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    MutexFor(data, user).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) { MutexFor(data, user).unlock(); }

  CURLSH* handle_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// One request's curl handles. The multi handle owns the connection cache, so a handle taken
// again for the same server finds its kept-alive connection there; curl replaces one the server
// has closed meanwhile by a new connection and sends the request again, once.
class Handle {
 public:
  explicit Handle(std::string trust)
      : trust_(std::move(trust)), multi_(curl_multi_init()), easy_(curl_easy_init()) {
    if (!multi_ || !easy_) throw HttpError(HttpError::Kind::Transport, kTransportMessage);
  }
  ~Handle() {
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  CURLM* multi() const { return multi_; }
  CURL* easy() const { return easy_; }
  // The extra authorities file its connections were verified with.
  const std::string& trust() const { return trust_; }

 private:
  std::string trust_;
  CURLM* multi_;
  CURL* easy_;
};

// Idle handles with their connections, the most recently used taken first, so that requests made
// one after another (the chunks of a document) run over one connection. A thread takes a handle
// for the length of one request; concurrent requests take different handles, hence connections.
// A connection verified under other trust than the request's is never reused for it.
class HandlePool {
 public:
  static HandlePool& Instance() {
    // Leaked on purpose: requests may still run on pool threads while statics are destroyed.
    static auto* pool = new HandlePool;
    return *pool;
  }

  std::unique_ptr<Handle> Take(const std::string& trust) {
    {
      std::lock_guard lock(mutex_);
      auto found = std::find_if(idle_.rbegin(), idle_.rend(),
                                [&](const auto& handle) { return handle->trust() == trust; });
      if (found != idle_.rend()) {
        auto handle = std::move(*found);
        idle_.erase(std::next(found).base());
        curl_easy_reset(handle->easy());
        return handle;
      }
    }
    return std::make_unique<Handle>(trust);
  }

  // A handle whose request succeeded; one that failed goes with its connection, which may be in
  // any state.
  void Give(std::unique_ptr<Handle> handle) {
    std::lock_guard lock(mutex_);
    if (gAborted.load(std::memory_order_relaxed) || idle_.size() >= kMaxIdle) return;
    idle_.push_back(std::move(handle));
  }

  // Closes every idle connection.
  void Clear() {
    std::vector<std::unique_ptr<Handle>> closing;
    {
      std::lock_guard lock(mutex_);
      closing.swap(idle_);
    }
  }

 private:
  // About the pool's threads: more idle connections than that are never needed at once.
  static constexpr size_t kMaxIdle = 16;

  std::mutex mutex_;
  std::vector<std::unique_ptr<Handle>> idle_;
};

std::mutex gTrustMutex;
std::string gExtraCaFile;

std::string ExtraCaFile() {
  std::lock_guard lock(gTrustMutex);
  return gExtraCaFile;
}

struct Transfer {
  explicit Transfer(const HttpOptions& o) : options(o) {}

  void Touch() { lastActivity = SteadyClock::now(); }

  const HttpOptions& options;
  // Read once per request: the callback that loads it runs while the request does.
  std::string extraCaFile = ExtraCaFile();
  HttpResponse response;
  bool tooLarge = false;
  // Set once the connection is up (or reused); the receive time-out counts from then.
  bool connected = false;
  SteadyClock::time_point lastActivity = SteadyClock::now();
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t length = size * count;
  t.Touch();
  if (length >
      t.options.maxResponseSize - std::min(t.options.maxResponseSize, t.response.body.size())) {
    t.tooLarge = true;
    return 0;
  }
  t.response.body.append(data, length);
  return length;
}

int OnConnected(void* user, char*, char*, int, int) {
  auto& t = *static_cast<Transfer*>(user);
  t.connected = true;
  t.Touch();
  return CURL_PREREQFUNC_OK;
}

std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t length = size * count;
  t.Touch();
  std::string_view line(data, length);
  // Each response of a redirect chain (and a 100 Continue) starts over.
  if (line.starts_with("HTTP/")) {
    t.response.headers.clear();
    return length;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  std::string name = Trim(line.substr(0, colon));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string value = Trim(line.substr(colon + 1));
  auto [it, inserted] = t.response.headers.emplace(name, value);
  if (!inserted) it->second += ", " + value;
  return length;
}

HttpError ErrorFor(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return HttpError(HttpError::Kind::Refused, HttpError::kRefusedMessage);
    case CURLE_OPERATION_TIMEDOUT:
      return HttpError(HttpError::Kind::Timeout, HttpError::kTimeoutMessage);
    case CURLE_FILESIZE_EXCEEDED:
      return HttpError(HttpError::Kind::TooLarge, HttpError::kTooLargeMessage);
    case CURLE_COULDNT_RESOLVE_HOST:
      return HttpError(HttpError::Kind::Transport, kNotFoundMessage);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return HttpError(HttpError::Kind::Transport, kSecureMessage);
    default:
      return HttpError(HttpError::Kind::Transport, kTransportMessage);
  }
}

std::string CheckedAddress(std::string_view url) {
  auto parsed = NSURL::URLWithString(url);
  if (!parsed) throw sys::FormatException(kBadAddressMessage);
  if (parsed->scheme() != "http" && parsed->scheme() != "https")
    throw sys::ArgumentException(kSchemeMessage);
  // The fragment is the client's business, never sent.
  std::string address = parsed->absoluteString();
  return address.substr(0, address.find('#'));
}

template <class T>
void Set(CURL* easy, CURLoption option, T value) {
  curl_easy_setopt(easy, option, value);
}

long Milliseconds(double seconds) {
  return std::max(1L, static_cast<long>(seconds * 1000.0));
}

// The transfer itself, on the handle's multi handle.
HttpResponse Run(CURLM* multi, CURL* easy, Transfer& transfer) {
  curl_multi_add_handle(multi, easy);
  struct Detach {
    CURLM* multi;
    CURL* easy;
    ~Detach() { curl_multi_remove_handle(multi, easy); }
  } detach{multi, easy};

  const auto idleLimit =
      std::chrono::duration<double>(std::max(0.0, transfer.options.receiveTimeout));
  const auto deadline =
      SteadyClock::now() +
      std::chrono::duration_cast<SteadyClock::duration>(
          std::chrono::duration<double>(std::max(0.0, transfer.options.totalTimeout)));
  curl_off_t lastUploaded = 0;
  for (;;) {
    // The poll below waits at most 50 ms, so a cancelled request ends that soon.
    ThrowIfAborted(transfer.options);
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK)
      throw HttpError(HttpError::Kind::Transport, kTransportMessage);
    if (running == 0) break;
    auto now = SteadyClock::now();
    if (now >= deadline) throw HttpError(HttpError::Kind::Timeout, HttpError::kTimeoutMessage);
    auto left = deadline - now;
    if (transfer.connected) {
      curl_off_t uploaded = 0;
      curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
      if (uploaded != lastUploaded) {
        lastUploaded = uploaded;
        transfer.lastActivity = now;
      }
      auto idle = now - transfer.lastActivity;
      if (idle >= idleLimit) throw HttpError(HttpError::Kind::Timeout, HttpError::kTimeoutMessage);
      left = std::min(left, std::chrono::duration_cast<SteadyClock::duration>(idleLimit - idle));
    }
    auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<long long>(waitMs, 1, 50)),
                    nullptr);
  }

  CURLcode result = CURLE_OK;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  }
  if (transfer.tooLarge) throw HttpError(HttpError::Kind::TooLarge, HttpError::kTooLargeMessage);
  if (result != CURLE_OK) throw ErrorFor(result);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  return std::move(transfer.response);
}

// Drives one request on its own multi handle so that the receive time-out can be measured to the
// millisecond (curl's own low-speed limit counts whole seconds). The handle goes back to the pool
// only when the request succeeded.
HttpResponse Perform(std::unique_ptr<Handle> handle, Transfer& transfer) {
  CURL* easy = handle->easy();
  CURLM* multi = handle->multi();
  HttpResponse response = Run(multi, easy, transfer);
  HandlePool::Instance().Give(std::move(handle));
  return response;
}

// Adds the extra authorities to the store curl has filled from the system's, so they are trusted
// besides those, never instead.
CURLcode AddExtraAuthorities(CURL*, void* sslContext, void* user) {
  const auto& file = *static_cast<const std::string*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (!store || X509_STORE_load_file(store, file.c_str()) != 1) {
    ERR_clear_error();
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

std::unique_ptr<Handle> NewRequest(const std::string& address, const HttpOptions& options,
                                   Transfer& transfer) {
  EnsureCurlInitialised();
  auto handle = HandlePool::Instance().Take(transfer.extraCaFile);
  CURL* e = handle->easy();
  if (CURLSH* share = Share::For(transfer.extraCaFile)) Set(e, CURLOPT_SHARE, share);
  if (!transfer.extraCaFile.empty()) {
    Set(e, CURLOPT_SSL_CTX_FUNCTION, &AddExtraAuthorities);
    Set(e, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&transfer.extraCaFile));
  }
  Set(e, CURLOPT_URL, address.c_str());
  Set(e, CURLOPT_NOSIGNAL, 1L);
  Set(e, CURLOPT_PROTOCOLS_STR, "http,https");
  Set(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Set(e, CURLOPT_SSL_VERIFYPEER, 1L);
  Set(e, CURLOPT_SSL_VERIFYHOST, 2L);
  Set(e, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(options.connectTimeout));
  Set(e, CURLOPT_MAXFILESIZE_LARGE,
      static_cast<curl_off_t>(std::min<std::size_t>(options.maxResponseSize, INT64_MAX)));
  // Compressed replies, but only in forms that are cheap to make: offered brotli, a server may
  // compress every reply at its slowest setting (cpp-httplib does), which costs far more time
  // than the bytes it saves.
  Set(e, CURLOPT_ACCEPT_ENCODING, kAcceptedEncodings);
  Set(e, CURLOPT_WRITEFUNCTION, &OnBody);
  Set(e, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
  Set(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  Set(e, CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
  Set(e, CURLOPT_PREREQFUNCTION, &OnConnected);
  Set(e, CURLOPT_PREREQDATA, static_cast<void*>(&transfer));
  return handle;
}

}  // namespace

HttpError::HttpError(Kind kind, const std::string& message, long status)
    : sys::Exception(message), kind_(kind), status_(status) {}

HttpError HttpError::ForStatus(long status) {
  return HttpError(Kind::Status,
                   "The server answered with HTTP status " + std::to_string(status) + ".", status);
}

void HttpClient::AbortAll() {
  gAborted = true;
  HandlePool::Instance().Clear();
}

void HttpClient::CloseIdleConnections() {
  HandlePool::Instance().Clear();
}

void HttpClient::TrustAuthoritiesIn(std::string caFile) {
  std::lock_guard lock(gTrustMutex);
  gExtraCaFile = std::move(caFile);
}

HttpResponse HttpClient::Get(std::string_view url, const HttpOptions& options) {
  std::string address = CheckedAddress(url);
  Transfer transfer(options);
  auto handle = NewRequest(address, options, transfer);
  Set(handle->easy(), CURLOPT_FOLLOWLOCATION, 1L);
  Set(handle->easy(), CURLOPT_MAXREDIRS, kMaxRedirects);
  return Perform(std::move(handle), transfer);
}

std::string HttpClient::GetString(std::string_view url, const HttpOptions& options) {
  HttpResponse response = Get(url, options);
  if (response.status >= 400) throw HttpError::ForStatus(response.status);
  return std::move(response.body);
}

std::vector<std::uint8_t> HttpClient::GetBytes(std::string_view url, const HttpOptions& options) {
  std::string body = GetString(url, options);
  return std::vector<std::uint8_t>(body.begin(), body.end());
}

HttpResponse HttpClient::Post(std::string_view url, const HttpHeaders& headers,
                              std::string_view body, const HttpOptions& options) {
  std::string address = CheckedAddress(url);
  std::unique_ptr<curl_slist, ListDeleter> list;
  auto append = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) throw HttpError(HttpError::Kind::Transport, kTransportMessage);
    list.release();
    list.reset(grown);
  };
  bool hasExpect = false;
  for (const auto& [name, value] : headers) {
    // A line break would smuggle another header (or a request) onto the wire.
    if (name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
      throw sys::ArgumentException(kBadHeaderMessage);
    hasExpect = hasExpect || strcasecmp(name.c_str(), "Expect") == 0;
    append(name + ": " + value);
  }
  // No 100-continue round trip for large bodies: our servers answer at once.
  if (!hasExpect) append("Expect:");

  Transfer transfer(options);
  auto handle = NewRequest(address, options, transfer);
  CURL* e = handle->easy();
  Set(e, CURLOPT_POST, 1L);
  Set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // An empty view may have no data pointer, and a null one would make curl read stdin.
  Set(e, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
  Set(e, CURLOPT_HTTPHEADER, list.get());
  return Perform(std::move(handle), transfer);
}

}  // namespace fdn
