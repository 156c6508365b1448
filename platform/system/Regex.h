#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// One group of a match. Index and length count UTF-16 code units of the searched text.
struct Group {
  bool success = false;
  int index = 0;
  int length = 0;
  std::string value;
};

// A match: no match is success = false with index 0 and length 0. groups[0] is the whole match.
struct Match {
  bool success = false;
  int index = 0;
  int length = 0;
  std::string value;
  std::vector<Group> groups;
};

// A compiled regular expression over ICU (Perl-like syntax). Immutable once built, so one Regex
// may be used from several threads. A bad pattern throws ArgumentException.
class Regex {
 public:
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  // First match at or after startAt (a UTF-16 index).
  sys::Match Match(std::string_view text, int startAt = 0) const;
  bool IsMatch(std::string_view text) const;
  // Every match replaced; $1 and ${name}-style references as ICU knows them.
  std::string Replace(std::string_view text, std::string_view replacement) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sys
