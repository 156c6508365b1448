/*
 * Wraps ICU regular expressions behind a UTF-8 interface. Match and Replace convert their text to
 * UTF-16, make a fresh matcher from the compiled pattern and convert the result back, so positions
 * count UTF-16 units while values are UTF-8. ICU reports errors through a status code, which
 * becomes an exception for a bad pattern or replacement.
 */
#include "system/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "system/Exceptions.h"

namespace sys {

struct Regex::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

std::string Utf8(const icu::UnicodeString& text, int32_t start, int32_t length) {
  std::string out;
  text.tempSubString(start, length).toUTF8String(out);
  return out;
}

}  // namespace

Regex::Regex(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  auto source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  impl_->pattern.reset(icu::RegexPattern::compile(source, 0, parseError, status));
  if (U_FAILURE(status))
    throw ArgumentException("Invalid regular expression pattern: " + std::string(pattern));
}

// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

sys::Match Regex::Match(std::string_view text, int startAt) const {
  auto input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The limit is in UTF-16 units: "é" is two bytes of UTF-8 but allows startAt 0 or 1. The length
  // itself is allowed, so an empty match at the end can be found.
  if (startAt < 0 || startAt > input.length())
    throw ArgumentOutOfRangeException(
        "Start index cannot be less than 0 or greater than input length.");
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to input without copying it, so input must outlive it.
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
  sys::Match result;
  if (U_FAILURE(status) || !matcher->find(startAt, status) || U_FAILURE(status)) return result;
  result.success = true;
  for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
    Group group;
    int32_t start = matcher->start(g, status);
    int32_t end = matcher->end(g, status);
    if (U_SUCCESS(status) && start >= 0) {
      group.success = true;
      group.index = start;
      group.length = end - start;
      group.value = Utf8(input, start, end - start);
    }
    // A group that took no part is pushed too, so positions in groups equal group numbers:
    // "(a)|(b)" on "b" gives a failed group 1 and a successful group 2.
    result.groups.push_back(std::move(group));
  }
  result.index = result.groups[0].index;
  result.length = result.groups[0].length;
  result.value = result.groups[0].value;
  return result;
}

bool Regex::IsMatch(std::string_view text) const {
  return Match(text).success;
}

std::string Regex::Replace(std::string_view text, std::string_view replacement) const {
  auto input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  auto with = icu::UnicodeString::fromUTF8(
      icu::StringPiece(replacement.data(), static_cast<int32_t>(replacement.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
  icu::UnicodeString replaced;
  if (U_SUCCESS(status)) replaced = matcher->replaceAll(with, status);
  if (U_FAILURE(status))
    throw ArgumentException("Invalid replacement text: " + std::string(replacement));
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

}  // namespace sys
