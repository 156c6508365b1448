/*
 * Formats and parses numbers, money and short dates by the symbols and patterns ICU has for one
 * process-wide locale. Number output is first made as plain ASCII and then has its symbols swapped
 * in; number input goes the other way, through Canonical to ASCII and from there to the double or
 * decimal parser. The invariant forms use the same path with fixed symbols. Dates and money go
 * through ICU format objects built for each call, and dates cross over as milliseconds since 1970.
 * The locale sits behind a mutex and is handed out as a copy.
 */
#include "system/Culture.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "system/Exceptions.h"

namespace sys {

namespace {

// Guards g_current; hold it for any read or write of the pointer or the locale behind it.
std::mutex g_mutex;
std::unique_ptr<icu::Locale> g_current;

// Takes ICU's default on the first use and returns a copy, so callers do their ICU work outside
// the lock and a SetCurrent in another thread can't free the locale under them.
icu::Locale Current() {
  std::lock_guard lock(g_mutex);
  if (!g_current) g_current = std::make_unique<icu::Locale>(icu::Locale::getDefault());
  return *g_current;
}

std::string Utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString Unicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// The few symbols number text needs, as UTF-8.
struct Symbols {
  // These defaults are the invariant symbols, and also what Of returns when ICU can't load the
  // symbols of a locale.
  std::string decimal = ".";
  std::string group = ",";
  std::string minus = "-";
  std::string plus = "+";
  std::string exponent = "E";
  std::string infinity = "\xE2\x88\x9E";
  std::string nan = "NaN";

  static Symbols Invariant() { return {}; }

  static Symbols Of(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols icuSymbols(locale, status);
    Symbols s;
    if (U_FAILURE(status)) return s;
    s.decimal = Utf8(icuSymbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    s.group = Utf8(icuSymbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    s.minus = Utf8(icuSymbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
    s.plus = Utf8(icuSymbols.getSymbol(icu::DecimalFormatSymbols::kPlusSignSymbol));
    s.exponent = Utf8(icuSymbols.getSymbol(icu::DecimalFormatSymbols::kExponentialSymbol));
    s.infinity = Utf8(icuSymbols.getSymbol(icu::DecimalFormatSymbols::kInfinitySymbol));
    s.nan = Utf8(icuSymbols.getSymbol(icu::DecimalFormatSymbols::kNaNSymbol));
    return s;
  }
};

// Rewrites plain ASCII number text ("-1.5e+20") with the given symbols ("-1,5E+20").
std::string Localize(std::string_view ascii, const Symbols& symbols) {
  // Walks the input once and appends to a new string, so a replacement is never rewritten itself:
  // "1.5" with a decimal comma becomes "1,5" even where the group symbol is a point. Symbols may
  // be longer than one byte.
  std::string out;
  for (char c : ascii) {
    switch (c) {
      case '-':
        out += symbols.minus;
        break;
      case '+':
        out += symbols.plus;
        break;
      case '.':
        out += symbols.decimal;
        break;
      case 'e':
        out += symbols.exponent;
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::string FormatDoubleWith(double value, const Symbols& symbols) {
  if (std::isnan(value)) return symbols.nan;
  if (std::isinf(value)) return value < 0 ? symbols.minus + symbols.infinity : symbols.infinity;
  if (value == 0) return "0";  // no "-0"
  char buffer[64];
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as "0.3", not
  // "0.30000000000000004". to_chars ignores the C locale, so its output has just the ASCII
  // characters Localize knows.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return Localize(std::string_view(buffer, static_cast<size_t>(end - buffer)), symbols);
}

// The longer entries are the UTF-8 forms of the no-break, narrow no-break and thin space. They are
// matched whole, since removing single bytes could cut a character in half.
constexpr std::string_view SpaceLike[] = {" ",  "\t",       "\n",           "\r",          "\v",
                                          "\f", "\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89"};

// Length of the white space at the start of `s`, or 0.
size_t SpaceAt(std::string_view s) {
  for (auto sp : SpaceLike) {
    if (s.starts_with(sp)) return sp.size();
  }
  return 0;
}

std::string_view Trim(std::string_view s) {
  for (size_t n; (n = SpaceAt(s)) > 0;) s.remove_prefix(n);
  // Starts over after each removal because different kinds of space may be mixed at the end; it
  // stops after a pass in which no entry matched.
  for (bool trimmed = true; trimmed && !s.empty();) {
    trimmed = false;
    for (auto sp : SpaceLike) {
      if (s.ends_with(sp)) {
        s.remove_suffix(sp.size());
        trimmed = true;
        break;
      }
    }
  }
  return s;
}

bool Consume(std::string_view& s, std::string_view token) {
  // An empty token would match everywhere without moving on, so it counts as no match. On failure
  // the view is left as it was, which lets callers try several tokens in a row.
  if (token.empty() || !s.starts_with(token)) return false;
  s.remove_prefix(token.size());
  return true;
}

bool ConsumeMinus(std::string_view& s, const Symbols& symbols) {
  // The locale's own sign comes first, then the ASCII hyphen and U+2212, so text typed with a
  // plain "-" also reads where the locale writes another minus.
  return Consume(s, symbols.minus) || Consume(s, "-") || Consume(s, "\xE2\x88\x92");
}

bool ConsumePlus(std::string_view& s, const Symbols& symbols) {
  return Consume(s, symbols.plus) || Consume(s, "+");
}

// A group separator; where the locale groups with a kind of space, any such space will do,
// since people type a plain one.
bool ConsumeGroup(std::string_view& s, const Symbols& symbols) {
  if (Consume(s, symbols.group)) return true;
  // Continues only if the locale's separator is itself one whole space entry; with a comma or
  // point as separator, a space does not group digits.
  if (SpaceAt(symbols.group) != symbols.group.size()) return false;
  size_t n = SpaceAt(s);
  s.remove_prefix(n);
  return n > 0;
}

struct NumberText {
  std::string ascii;  // "-123.45e-6"
  int magnitude = 0;  // rough power of ten of the value, to tell overflow from underflow
};

struct NumberRules {
  bool exponent = true;
  bool grouping = true;
};

// Locale number text to plain ASCII; std::nullopt when it is not a number.
std::optional<NumberText> Canonical(std::string_view text, const Symbols& symbols,
                                    NumberRules rules) {
  std::string_view s = Trim(text);
  NumberText out;
  // A plus is consumed but not copied, because std::from_chars refuses a leading "+".
  if (ConsumeMinus(s, symbols))
    out.ascii += '-';
  else
    ConsumePlus(s, symbols);

  // These counters feed the magnitude at the end. Zeros before the first significant digit don't
  // count: "007" has one significant whole digit, and "0.0012" has two leading fraction zeros.
  bool anyDigit = false;
  int wholeSignificant = 0;
  int leadingFractionZeros = 0;
  bool fractionSignificant = false;
  while (!s.empty()) {
    char c = s.front();
    if (c >= '0' && c <= '9') {
      if (c != '0' || wholeSignificant > 0) ++wholeSignificant;
      out.ascii += c;
      anyDigit = true;
      s.remove_prefix(1);
      continue;
    }
    if (!anyDigit || !rules.grouping) break;
    // Works on a copy of the view, so a separator that turns out not to belong to the number stays
    // in the text and is refused at the end.
    std::string_view rest = s;
    if (Consume(rest, symbols.decimal))
      break;  // decimal separator wins over a group separator that looks the same
    rest = s;
    // A group separator counts only between two digits: "1,234" passes under en_US, while "1,,234"
    // and "1," stop here. The size of the groups is not checked.
    if (!ConsumeGroup(rest, symbols) || rest.empty() || rest.front() < '0' || rest.front() > '9')
      break;
    s = rest;
  }
  // Needs no digit before the separator, so ".5" is a number; a lone "." fails the digit check
  // below.
  if (Consume(s, symbols.decimal)) {
    out.ascii += '.';
    while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
      if (s.front() != '0')
        fractionSignificant = true;
      else if (!fractionSignificant)
        ++leadingFractionZeros;
      out.ascii += s.front();
      anyDigit = true;
      s.remove_prefix(1);
    }
  }
  if (!anyDigit) return std::nullopt;
  int exponent = 0;
  if (rules.exponent && !s.empty() &&
      (Consume(s, symbols.exponent) || Consume(s, "e") || Consume(s, "E"))) {
    bool negative = ConsumeMinus(s, symbols);
    if (!negative) ConsumePlus(s, symbols);
    std::string digits;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
      digits += s.front();
      s.remove_prefix(1);
    }
    // An exponent mark must have digits after it, so "1e" is not a number.
    if (digits.empty()) return std::nullopt;
    out.ascii += negative ? "e-" : "e";
    out.ascii += digits;
    // Only the size matters here; a huge exponent saturates.
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (ec != std::errc()) exponent = 100000;
    if (negative) exponent = -exponent;
  }
  // Whatever is left over, such as a unit, a second decimal separator or an exponent the rules
  // forbid, makes the whole text invalid.
  if (!s.empty()) return std::nullopt;
  // "123.45e-6" gives -6 + 3 = -3, and "0.0012" gives 0 - 2 = -2.
  out.magnitude = exponent + (wholeSignificant > 0 ? wholeSignificant : -leadingFractionZeros);
  return out;
}

enum class Status { Ok, Format, Overflow };

// Writes the result only for Status::Ok, so the Try methods built on it leave the caller's
// variable alone on failure.
Status ParseDoubleWith(std::string_view text, const Symbols& symbols, NumberRules rules,
                       double& result) {
  auto number = Canonical(text, symbols, rules);
  if (!number) return Status::Format;
  const std::string& a = number->ascii;
  double value = 0;
  auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small with the same error, and the magnitude tells them
    // apart: "1e400" has 401 and overflows, "1e-400" has -399 and becomes zero with its sign kept.
    if (number->magnitude > 0) return Status::Overflow;
    value = a.front() == '-' ? -0.0 : 0.0;  // too small to tell from zero
  } else if (ec != std::errc() || end != a.data() + a.size()) {
    return Status::Format;
  }
  result = value;
  return Status::Ok;
}

// Maps each status to the exception the throwing parsers promise.
double ThrowUnlessParsed(std::string_view text, const Symbols& symbols, NumberRules rules) {
  double result = 0;
  switch (ParseDoubleWith(text, symbols, rules, result)) {
    case Status::Ok:
      return result;
    case Status::Overflow:
      throw OverflowException("Value was either too large or too small for a Double.");
    case Status::Format:
      break;
  }
  throw FormatException();
}

// The locale's short date pattern with the year written in full ("yy" -> "y"). For reading,
// two-letter day and month fields become one letter, which still reads "07" but also "7".
icu::UnicodeString AdaptPattern(const icu::UnicodeString& pattern, bool forParsing) {
  icu::UnicodeString out;
  bool quoted = false;
  for (int32_t i = 0; i < pattern.length(); ++i) {
    char16_t c = pattern[i];
    // Quoted parts of an ICU pattern are literal text, so a "d" or "y" in them must be copied
    // unchanged. A doubled quote flips the flag twice and leaves it as it was.
    if (c == u'\'') quoted = !quoted;
    bool numeric = c == u'y' || ((c == u'd' || c == u'M') && forParsing);
    if (quoted || !numeric) {
      out.append(c);
      continue;
    }
    int32_t run = 1;
    while (i + run < pattern.length() && pattern[i + run] == c) ++run;
    // The loop's own increment takes the last step past the run.
    i += run - 1;
    // Only runs of exactly two shrink: "dd.MM.yy" becomes "d.M.y" for reading and "dd.MM.y" for
    // writing, while "MMM" and "yyyy" stay.
    out.append(icu::UnicodeString(run == 2 ? 1 : run, c, run == 2 ? 1 : run));
  }
  return out;
}

// Short date format of the locale on a proleptic Gregorian calendar in UTC, so a DateTime's
// fields come out as they are.
std::unique_ptr<icu::SimpleDateFormat> ShortDateFormat(const icu::Locale& locale, bool forParsing) {
  std::unique_ptr<icu::DateFormat> df(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(df.get());
  if (!simple) throw FormatException("No short date format for the locale.");
  // Ownership moves only after the cast has succeeded; on the throw above, df still frees the
  // object.
  df.release();
  std::unique_ptr<icu::SimpleDateFormat> format(simple);
  icu::UnicodeString pattern;
  format->toPattern(pattern);
  format->applyPattern(AdaptPattern(pattern, forParsing));
  format->setTimeZone(*icu::TimeZone::getGMT());
  if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(
          const_cast<icu::Calendar*>(format->getCalendar()))) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's Gregorian calendar changes to Julian dates before October 1582 by default. Moving the
    // change 100 million days before 1970 keeps early dates in step with DateTime. The cast above
    // is needed because getCalendar returns a const pointer to the format's own calendar.
    gregorian->setGregorianChange(-8.64e15, status);
  }
  return format;
}

const int64_t UnixEpochTicks = DateTime(1970, 1, 1).Ticks();

}  // namespace

void Culture::SetCurrent(const std::string& localeName) {
  // The locale is built and checked before the lock is taken, so a refused name leaves the current
  // one in place.
  icu::Locale locale(localeName.c_str());
  if (locale.isBogus()) throw ArgumentException("Culture is not supported: " + localeName);
  std::lock_guard lock(g_mutex);
  g_current = std::make_unique<icu::Locale>(locale);
}

std::string Culture::CurrentName() {
  return Current().getName();
}

std::string Culture::FormatDouble(double value) {
  return FormatDoubleWith(value, Symbols::Of(Current()));
}

std::string Culture::InvariantFormatDouble(double value) {
  return FormatDoubleWith(value, Symbols::Invariant());
}

std::string Culture::FormatInt(int64_t value) {
  // An integer's text holds digits and at most a minus, so the sign is all that can change.
  return Localize(std::to_string(value), Symbols::Of(Current()));
}

std::string Culture::FormatDecimal(const Decimal& value) {
  return Localize(value.ToString(), Symbols::Of(Current()));
}

std::string Culture::FormatMoney(const Decimal& value, std::string_view currency) {
  // Checks the length only, which also keeps the three reads below in bounds; ICU wants the code
  // as zero-terminated UTF-16.
  if (currency.size() != 3) throw ArgumentException("Currency must be an ISO 4217 code.");
  char16_t code[4] = {static_cast<char16_t>(currency[0]), static_cast<char16_t>(currency[1]),
                      static_cast<char16_t>(currency[2]), 0};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createCurrencyInstance(Current(), status));
  if (U_FAILURE(status)) throw FormatException("No currency format for the locale.");
  // ICU calls do nothing once status holds a failure, so the single check after formatting covers
  // this call, the number and the formatting.
  format->setCurrency(code, status);
  // Amounts shown to people round a half cent away from zero.
  format->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
  // Hands ICU the decimal digits as text, so the amount does not pass through a binary double.
  std::string digits = value.ToString();
  icu::Formattable number(icu::StringPiece(digits), status);
  icu::UnicodeString out;
  format->format(number, out, status);
  if (U_FAILURE(status))
    throw ArgumentException("Currency is not supported: " + std::string(currency));
  return Utf8(out);
}

double Culture::ParseDouble(std::string_view text) {
  return ThrowUnlessParsed(text, Symbols::Of(Current()), {});
}

bool Culture::TryParseDouble(std::string_view text, double& result) {
  return ParseDoubleWith(text, Symbols::Of(Current()), {}, result) == Status::Ok;
}

bool Culture::TryParseDoubleWithoutGrouping(std::string_view text, double& result) {
  // Under de_DE the "." in "41.5868" ends the digits and is left over, so the text is refused.
  return ParseDoubleWith(text, Symbols::Of(Current()), {.exponent = true, .grouping = false},
                         result) == Status::Ok;
}

double Culture::InvariantParseDouble(std::string_view text) {
  return ThrowUnlessParsed(text, Symbols::Invariant(), {.exponent = true, .grouping = false});
}

bool Culture::InvariantTryParseDouble(std::string_view text, double& result) {
  return ParseDoubleWith(text, Symbols::Invariant(), {.exponent = true, .grouping = false},
                         result) == Status::Ok;
}

Decimal Culture::ParseDecimal(std::string_view text) {
  // Grouping keeps its default of true here. With exponents off, "1e5" leaves "e5" over and is a
  // format error.
  auto number = Canonical(text, Symbols::Of(Current()), {.exponent = false});
  if (!number) throw FormatException();
  return Decimal::Parse(number->ascii);
}

bool Culture::TryParseDecimal(std::string_view text, Decimal& result) {
  auto number = Canonical(text, Symbols::Of(Current()), {.exponent = false});
  return number && Decimal::TryParse(number->ascii, result);
}

int16_t Culture::InvariantParseInt16(std::string_view text) {
  const Symbols symbols = Symbols::Invariant();
  std::string_view s = Trim(text);
  bool negative = ConsumeMinus(s, symbols);
  if (!negative) ConsumePlus(s, symbols);
  if (s.empty()) throw FormatException();
  int32_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') throw FormatException();
    value = value * 10 + (c - '0');
    // Checking after every digit keeps the int32_t from overflowing: the largest value before a
    // check is 32768 * 10 + 9. The limit is 32768 and not 32767 so that "-32768" can still get
    // through.
    if (value > 32768)
      throw OverflowException("Value was either too large or too small for an Int16.");
  }
  if (negative) value = -value;
  // Reached with 32768 only when there was no minus sign.
  if (value > 32767)
    throw OverflowException("Value was either too large or too small for an Int16.");
  return static_cast<int16_t>(value);
}

std::string Culture::FormatShortDate(const DateTime& date) {
  auto format = ShortDateFormat(Current(), false);
  // ICU counts milliseconds from 1970 while ticks count from year 1, hence the shift before the
  // division.
  double udate =
      static_cast<double>((date.Ticks() - UnixEpochTicks) / TimeSpan::TicksPerMillisecond);
  icu::UnicodeString out;
  format->format(udate, out);
  return Utf8(out);
}

DateTime Culture::ParseShortDate(std::string_view text) {
  auto format = ShortDateFormat(Current(), true);
  format->setLenient(false);  // no 30 February, no stray text
  auto input = Unicode(Trim(text));
  icu::ParsePosition position(0);
  double udate = format->parse(input, position);
  // ICU stops at the first character it can't use without calling that an error, so the end
  // position must be checked to refuse trailing text.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
    throw FormatException("String was not recognized as a valid DateTime.");
  // A day is 864,000,000,000 ticks, a multiple of 2^14, so midnights up to year 9999 are exact in
  // a double despite their size.
  double ticks = udate * static_cast<double>(TimeSpan::TicksPerMillisecond) +
                 static_cast<double>(UnixEpochTicks);
  // Written as a negated range so that NaN fails it too.
  if (!(ticks >= 0 && ticks <= static_cast<double>(DateTime::MaxTicks)))
    throw FormatException("String was not recognized as a valid DateTime.");
  return DateTime::FromTicks(static_cast<int64_t>(ticks)).Date();
}

}  // namespace sys
