#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/Exceptions.h"

namespace fdn {

// Ends the requests that carry it: once cancelled (from any thread), a request under way ends
// within a few tens of milliseconds with HttpError Kind::Cancelled, and one not yet started fails
// at once. For a screen that leaves, or a request that a newer one replaces.
class CancelToken {
 public:
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool IsCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

struct HttpOptions {
  // Seconds to establish the connection (TCP and TLS).
  double connectTimeout = 30;
  // Seconds the transfer may go without sending or receiving a byte once connected.
  double receiveTimeout = 30;
  // Seconds the whole request may take, connecting included, however steadily bytes come: a
  // server trickling a byte now and then ends as a time-out too. The pages take this default.
  double totalTimeout = 60;
  // Largest accepted body in bytes, after content decoding.
  std::size_t maxResponseSize = 32u * 1024u * 1024u;
  // The request ends when this is cancelled (none: it runs to its end or its time-outs).
  std::shared_ptr<const CancelToken> cancel;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // Header names in lower case; a repeated header keeps its values joined with ", ".
  std::map<std::string, std::string> headers;
};

// A failed request. The message is shown to users as it stands, so it never carries the address.
class HttpError : public sys::Exception {
 public:
  enum class Kind { Status, Refused, Timeout, TooLarge, Transport, Cancelled };

  static constexpr const char* kRefusedMessage = "Could not connect to the server.";
  static constexpr const char* kTimeoutMessage = "The request timed out.";
  static constexpr const char* kTooLargeMessage = "The response exceeded the maximum size.";
  static constexpr const char* kCancelledMessage = "The request was cancelled.";

  // A response with an error status, e.g. "The server answered with HTTP status 404."
  static HttpError ForStatus(long status);
  HttpError(Kind kind, const std::string& message, long status = 0);

  Kind GetKind() const { return kind_; }
  // The HTTP status for Kind::Status, else 0.
  long Status() const { return status_; }

 private:
  Kind kind_;
  long status_;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Plain HTTP(S) requests over libcurl, synchronous on the calling thread; any thread may call at
// the same time. Connections are kept alive and reused by later requests to the same server
// (requests under way at the same time use connections of their own); one the server has closed
// meanwhile is replaced by a new one without the caller noticing. Name lookups and TLS sessions
// are shared by all requests. The address is taken as a URI class would:
// characters not allowed in a URL are percent-encoded first; text that is no absolute http or
// https URL throws sys::FormatException. https verifies the server certificate. GET follows
// redirects (at most 10), POST does not.
class HttpClient {
 public:
  // Throws HttpError for transport failures only; any status comes back in the response.
  static HttpResponse Get(std::string_view url, const HttpOptions& options = {});
  // The body; throws HttpError (Kind::Status) for a status of 400 or more.
  static std::string GetString(std::string_view url, const HttpOptions& options = {});
  static std::vector<std::uint8_t> GetBytes(std::string_view url, const HttpOptions& options = {});
  // Throws HttpError for transport failures only: a SOAP fault arrives as status 500 with a body.
  static HttpResponse Post(std::string_view url, const HttpHeaders& headers, std::string_view body,
                           const HttpOptions& options = {});

  // For good (the process is leaving): transfers under way end soon with a transport failure,
  // new ones fail at once, and kept-alive connections are closed. Any thread.
  static void AbortAll();

  // Closes the kept-alive connections no request is using. For a server stopping in the same
  // process (a test's), which would otherwise wait for these to go quiet. Any thread.
  static void CloseIdleConnections();

  // https trusts the authorities whose certificates are in this PEM file besides the system's
  // (empty: the system's alone). Verification stays on either way; a file that cannot be read
  // fails https requests. Requests started afterwards see it; any thread.
  static void TrustAuthoritiesIn(std::string caFile);
};

}  // namespace fdn
