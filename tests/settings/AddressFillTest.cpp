// Filling the address formats: outside values (ZIP codes, place names, dates, numbers) are
// encoded for the part of the address they land in, so none of them can change another part.
#include <fmt/args.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/NSURL.h"
#include "settings/Settings.h"
#include "system/Exceptions.h"

namespace {

std::string Fill(std::string_view format, const std::vector<std::string>& values) {
  switch (values.size()) {
    case 1:
      return Settings::FillAddress(format, {values[0]});
    case 2:
      return Settings::FillAddress(format, {values[0], values[1]});
    case 3:
      return Settings::FillAddress(format, {values[0], values[1], values[2]});
    case 4:
      return Settings::FillAddress(format, {values[0], values[1], values[2], values[3]});
    case 6:
      return Settings::FillAddress(
          format, {values[0], values[1], values[2], values[3], values[4], values[5]});
    default:
      throw std::logic_error("no format takes that many values");
  }
}

// The values as they were put in before they were encoded.
std::string PlainFill(std::string_view format, const std::vector<std::string>& values) {
  fmt::dynamic_format_arg_store<fmt::format_context> store;
  for (const auto& value : values) store.push_back(value);
  return fmt::vformat(format, store);
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The query's parameter names in order.
std::vector<std::string> QueryNames(const NSURL& url) {
  std::vector<std::string> names;
  if (!url.query()) return names;
  for (const auto& parameter : Split(*url.query(), '&'))
    names.push_back(parameter.substr(0, parameter.find('=')));
  return names;
}

struct Format {
  const char* name;
  std::string_view format;
  // Values the app puts in.
  std::vector<std::string> usual;
};

const Format kFormats[] = {
    {"bids",
     Settings::kDefaultBidsPageAddressFormat,
     {"grainbelt-coop", "mobile", "", "Sioux Crossing"}},
    {"markets", Settings::kDefaultMarketsPageAddressFormat, {"grainbelt-coop", "mobile", "300"}},
    {"conditions", Settings::kDefaultConditionsAddressFormat, {"50010"}},
    {"forecast", Settings::kDefaultForecastAddressFormat, {"IA", "Des Moines"}},
    {"observation", Settings::kDefaultObservationAddressFormat, {"IA", "Grundy Center"}},
    {"position forecast", Settings::kDefaultPositionForecastAddressFormat, {"41.5868", "-93.625"}},
    {"radar",
     Settings::kDefaultRadarAddressFormat,
     {"40.25", "42.75", "-95.5", "-91.125", "320", "480"}},
    {"history",
     Settings::kDefaultTemperatureHistoryAddressFormat,
     {"41.5868", "-93.625", "6/1/2024", "6/8/2024"}},
};

TEST(AddressFill, UsualValuesMakeTheSameRequestAsBefore) {
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.name);
    const std::string filled = Fill(f.format, f.usual);
    // What the request carries: the address with what a URL cannot hold percent-encoded.
    const auto before = NSURL::URLWithString(PlainFill(f.format, f.usual));
    ASSERT_TRUE(before);
    EXPECT_EQ(filled, before->absoluteString());
  }
  EXPECT_EQ(Fill(Settings::kDefaultForecastAddressFormat, {"IA", "Des Moines"}),
            "http://127.0.0.1:8736/forecast/IA/Des%20Moines.json");
  EXPECT_EQ(
      Fill(Settings::kDefaultTemperatureHistoryAddressFormat,
           {"41.5868", "-93.625", "6/1/2024", "6/8/2024"}),
      "http://127.0.0.1:8736/history.xml?lat=41.5868&lon=-93.625&start=6/1/2024&end=6/8/2024");
}

// Whatever a value holds, the address keeps the server, the path's steps, the query's names
// and no fragment of the usual one; and the text is a URL as it stands.
TEST(AddressFill, NoValueChangesAnotherPartOfTheAddress) {
  const std::string hostile[] = {
      "../../control?fail=500&feed=conditions&x=",
      "..",
      ".",
      "...",
      "a/b",
      "a?b",
      "a&b=c",
      "a#b",
      "%2F..%2F",
      "%",
      "a+b c",
      "x;y,z",
      "@evil.example:80",
      "\r\nHost: evil",
      "M\xC3\xBCnster",
      "{0}",
  };
  for (const auto& f : kFormats) {
    const auto usual = NSURL::URLWithString(Fill(f.format, f.usual));
    ASSERT_TRUE(usual) << f.name;
    const auto steps = Split(usual->path(), '/').size();
    for (std::size_t i = 0; i < f.usual.size(); ++i) {
      for (const auto& value : hostile) {
        SCOPED_TRACE(std::string(f.name) + " {" + std::to_string(i) + "} = " + value);
        auto values = f.usual;
        values[i] = value;
        const std::string filled = Fill(f.format, values);
        const auto url = NSURL::URLWithString(filled);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), filled);
        EXPECT_EQ(url->host(), usual->host());
        EXPECT_EQ(url->port(), usual->port());
        EXPECT_EQ(Split(url->path(), '/').size(), steps) << url->path();
        for (const auto& step : Split(url->path(), '/')) {
          EXPECT_NE(step, "..");
          EXPECT_NE(step, ".");
        }
        EXPECT_EQ(QueryNames(*url), QueryNames(*usual));
        EXPECT_FALSE(url->fragment());
      }
    }
  }
}

TEST(AddressFill, EachPartEncodesWhatWouldChangeIt) {
  const std::string_view conditions = Settings::kDefaultConditionsAddressFormat;
  const std::string_view position = Settings::kDefaultPositionForecastAddressFormat;
  struct Case {
    std::string_view format;
    std::vector<std::string> values;
    const char* address;
  };
  const Case cases[] = {
      {conditions,
       {"../../control?fail=500&feed=conditions&x="},
       "http://127.0.0.1:8736/conditions/..%2F..%2Fcontrol%3Ffail%3D500%26feed%3Dconditions%26x%3D"
       ".xml"},
      {conditions, {"%2F"}, "http://127.0.0.1:8736/conditions/%252F.xml"},
      {Settings::kDefaultForecastAddressFormat,
       {"..", "Des Moines"},
       "http://127.0.0.1:8736/forecast/%2E%2E/Des%20Moines.json"},
      {Settings::kDefaultForecastAddressFormat,
       {"IA", "a.b"},
       "http://127.0.0.1:8736/forecast/IA/a.b.json"},
      {position,
       {"1&lon=2#", "a+b c=d"},
       "http://127.0.0.1:8736/forecast/position.json?lat=1%26lon%3D2%23&lon=a%2Bb%20c%3Dd"},
      {position,
       {"..", "a/b:c@d?e"},
       "http://127.0.0.1:8736/forecast/position.json?lat=..&lon=a/b:c@d%3Fe"},
      // The format's own text stays, braces included.
      {"http://h/{{x}}/{0}?q={1}#{1}", {"a b", "c#d"}, "http://h/{x}/a%20b?q=c%23d#c%23d"},
      {"http://h/{{{1}}}/{0}{0}", {"a", "b"}, "http://h/{b}/aa"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fill(c.format, c.values), c.address);
}

TEST(AddressFill, AFormatThatDoesNotReadThrowsNamingThePlaceholders) {
  const char* formats[] = {
      "http://h/{1}",      // past the values
      "http://h/{0",       // not closed
      "http://h/{0:.1}",   // cuts its value short
      "http://h/{x}",      // no number
      "http://h/\x01{0}",  // a control character
      "http://h/{0:d}",    // a type
      "http://h/{0:x}",
      // A width would let the setting decide the address's length (gigabytes at start).
      "http://h/{0:>100000000}",
      "http://h/{0:>2147483647}",
      "http://h/{}",    // no number
      "http://h/{ 0}",  // not plain
      "http://h/{-1}",
      "http://h/{99999999999999999999999}",
      "http://h/0}",  // a brace not doubled
      "http://h/{{0}",
  };
  for (const char* format : formats) {
    try {
      Settings::FillAddress(format, {"v"});
      ADD_FAILURE() << format << " was filled";
    } catch (const sys::FormatException& e) {
      EXPECT_NE(std::string(e.what()).find("placeholders {0} to {0}"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
