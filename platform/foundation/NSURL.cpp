/*
 * Parses absolute URL text into parts and rebuilds one normalised string from them. URLWithString
 * cuts the text from the left: scheme, then authority, then fragment, query and path from what
 * remains. The scheme and authority are checked and a bad one refuses the whole text, while the
 * path, query and fragment are repaired by percent-encoding.
 */
#include "foundation/NSURL.h"

#include <cctype>

namespace {

// Plain ASCII ranges, so the result does not depend on the locale as isalpha's would.
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// Needs two hex digits after the '%' within the text: in "a%2" the '%' at 1 would need index 3, so
// it is no escape.
bool IsEscapeAt(std::string_view text, size_t i) {
  return i + 2 < text.size() && text[i] == '%' && IsHex(text[i + 1]) && IsHex(text[i + 2]);
}

// Characters a path keeps as they are; a query and a fragment also keep '?'.
bool KeptInPath(char c) {
  return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@' || c == '/';
}
bool KeptInQuery(char c) {
  return KeptInPath(c) || c == '?';
}

// Percent-encodes what a URL may not hold; existing escapes stay as they are.
std::string Encode(std::string_view text, bool (*kept)(char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (kept(c) || IsEscapeAt(text, i)) {
      out += c;
      continue;
    }
    // Unsigned, since a negative char shifted right would index before kHex; byte 0xE9 gives "E9".
    auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

bool ValidScheme(std::string_view scheme) {
  if (scheme.empty() || !IsAlpha(scheme[0])) return false;
  for (char c : scheme) {
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// reg-name or IPv4 text: unreserved, sub-delims and escapes.
bool ValidRegName(std::string_view host) {
  for (size_t i = 0; i < host.size(); ++i) {
    if (IsUnreserved(host[i]) || IsSubDelim(host[i])) continue;
    if (!IsEscapeAt(host, i)) return false;
    // Skips the two hex digits; the loop's own step moves past the '%'.
    i += 2;
  }
  return true;
}

bool ValidIpLiteral(std::string_view inner) {
  if (inner.empty()) return false;
  for (char c : inner) {
    if (!IsHex(c) && c != ':' && c != '.') return false;
  }
  return inner.find(':') != std::string_view::npos;
}

bool ValidUserInfo(std::string_view info) {
  for (size_t i = 0; i < info.size(); ++i) {
    if (IsUnreserved(info[i]) || IsSubDelim(info[i]) || info[i] == ':') continue;
    if (!IsEscapeAt(info, i)) return false;
    i += 2;
  }
  return true;
}

std::string_view TrimSpace(std::string_view text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::shared_ptr<NSURL> NSURL::URLWithString(std::string_view input) {
  std::string_view text = TrimSpace(input);
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return nullptr;
  std::string_view scheme = text.substr(0, colon);
  if (!ValidScheme(scheme)) return nullptr;

  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<NSURL> url(new NSURL());
  for (char c : scheme)
    url->scheme_ += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = text.substr(colon + 1);

  std::string authority;
  const bool hasAuthority = rest.substr(0, 2) == "//";
  if (hasAuthority) {
    rest.remove_prefix(2);
    size_t end = rest.find_first_of("/?#");
    std::string_view auth = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);

    std::string_view hostPort = auth;
    // The last '@' ends the user info; an earlier raw one then fails ValidUserInfo, so "a@b@h" is
    // refused.
    size_t at = auth.rfind('@');
    if (at != std::string_view::npos) {
      if (!ValidUserInfo(auth.substr(0, at))) return nullptr;
      hostPort = auth.substr(at + 1);
    }
    std::string_view host;
    std::string_view port;
    bool hasPort = false;
    if (!hostPort.empty() && hostPort.front() == '[') {
      size_t close = hostPort.find(']');
      if (close == std::string_view::npos || !ValidIpLiteral(hostPort.substr(1, close - 1)))
        return nullptr;
      // The stored host keeps its brackets, as in "[::1]".
      host = hostPort.substr(0, close + 1);
      std::string_view after = hostPort.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return nullptr;
        hasPort = true;
        port = after.substr(1);
      }
    } else {
      // With no colon, npos makes substr take everything as host. Unbracketed "::1" leaves ":" as
      // host, which ValidRegName refuses.
      size_t portColon = hostPort.rfind(':');
      host = hostPort.substr(0, portColon);
      if (portColon != std::string_view::npos) {
        hasPort = true;
        port = hostPort.substr(portColon + 1);
      }
      if (!ValidRegName(host)) return nullptr;
    }
    if (hasPort && !port.empty()) {
      // Five digits reach 99999 at most, so the sum below cannot overflow an int. Leading zeros
      // count towards the five.
      if (port.size() > 5) return nullptr;
      int value = 0;
      for (char c : port) {
        if (!IsDigit(c)) return nullptr;
        value = value * 10 + (c - '0');
      }
      if (value > 65535) return nullptr;
      url->port_ = value;
    }
    url->host_ = std::string(host);
    authority = std::string(auth);
  }

  const bool web = url->scheme_ == "http" || url->scheme_ == "https";
  if (web && (!hasAuthority || url->host_.empty())) return nullptr;
  // A bare scheme such as "tel:" names nothing and is refused.
  if (!hasAuthority && rest.empty()) return nullptr;

  // The fragment is cut off before the query is looked for, because a '?' after '#' belongs to the
  // fragment: "/a#b?c" has fragment "b?c" and no query.
  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url->fragment_ = Encode(rest.substr(hash + 1), KeptInQuery);
    rest = rest.substr(0, hash);
  }
  size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url->query_ = Encode(rest.substr(question + 1), KeptInQuery);
    rest = rest.substr(0, question);
  }
  url->path_ = Encode(rest, KeptInPath);

  url->text_ = url->scheme_ + ":";
  if (hasAuthority) url->text_ += "//" + authority;
  url->text_ += url->path_;
  if (url->query_) url->text_ += "?" + *url->query_;
  if (url->fragment_) url->text_ += "#" + *url->fragment_;
  return url;
}
