#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// An absolute URL. Made only from text that parses as one: a scheme, and for an address with an
// authority ("//") a valid host and port. Characters that may not appear in a URL (spaces, quotes,
// non-ASCII, a '%' that starts no escape...) are percent-encoded in the path, query and fragment,
// as a URI class does, so "http://h/bids?loc=North Fork" is accepted. Immutable; any thread.
class NSURL {
 public:
  // nullptr for text that is not an absolute URL (empty text, a relative reference, a bad host
  // or port, a bad scheme).
  static std::shared_ptr<NSURL> URLWithString(std::string_view text);
  static std::shared_ptr<NSURL> initWithString(std::string_view text) {
    return URLWithString(text);
  }

  // The whole URL after encoding.
  const std::string& absoluteString() const { return text_; }
  // Lower-case scheme, e.g. "http", "tel".
  const std::string& scheme() const { return scheme_; }
  // Empty when the URL has no authority.
  const std::string& host() const { return host_; }
  // The explicit port, if the text gives one.
  std::optional<int> port() const { return port_; }
  // The path as encoded; for a URL without authority ("tel:...") everything after the scheme up
  // to any '?' or '#'.
  const std::string& path() const { return path_; }
  // Without the '?'; nullopt when the URL has no query.
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

 private:
  NSURL() = default;

  std::string text_;
  std::string scheme_;
  std::string host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};
