/*
 * Feeds small JSON texts to JsonValue::Parse and checks what the resulting handles answer when
 * indexed, converted or serialised. Most tests walk down from a root handle with chained indexing,
 * so an error in an early step shows up in the later ones. Failures are told apart by exception
 * type: unreadable text or numbers give a FormatException, a value of the wrong kind an
 * InvalidCastException, and a missing member or entry an IndexOutOfRangeException. The optional
 * second argument of Parse caps array lengths.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "foundation/Json.h"
#include "system/Exceptions.h"

using fdn::JsonValue;

namespace {

// Mixes kinds on purpose: "low" is text in the first day and a number with an exponent in the
// second, and "icon" is text in one and null in the other.
constexpr const char* kForecast = R"({
  "forecast": {"days": [
    {"weekday": "Monday", "high": 72, "low": "55.5", "icon": "http://h/sun.png"},
    {"weekday": "Tuesday", "high": 72.3, "low": -1e1, "icon": null}
  ]},
  "flag": true
})";

TEST(Json, IndexesObjectsAndArraysAndConvertsValues) {
  auto root = JsonValue::Parse(kForecast);
  ASSERT_TRUE(root.IsObject());
  EXPECT_TRUE(root.Has("forecast"));
  EXPECT_FALSE(root.Has("observation"));

  auto days = root["forecast"]["days"];
  ASSERT_TRUE(days.IsArray());
  EXPECT_EQ(days.Size(), 2u);
  EXPECT_EQ(days[0]["weekday"].AsString(), "Monday");
  EXPECT_DOUBLE_EQ(days[0]["high"].ToDouble(), 72);
  // A text holding a number counts as the number, in the invariant format.
  EXPECT_DOUBLE_EQ(days[0]["low"].ToDouble(), 55.5);
  // -1e1 is -1 times 10, so the exponent form reads as -10.
  EXPECT_DOUBLE_EQ(days[1]["low"].ToDouble(), -10);
  EXPECT_TRUE(days[1]["icon"].IsNull());
  EXPECT_TRUE(root["flag"].AsBool());
}

TEST(Json, ToStringIsTheValueSerialisedAsJson) {
  // The root is a temporary that is gone after this statement, so day must keep the parsed data
  // alive itself.
  auto day = JsonValue::Parse(kForecast)["forecast"]["days"][1];
  EXPECT_EQ(day["high"].ToString(), "72.3");
  EXPECT_EQ(JsonValue::Parse("[72]")[0].ToString(), "72");
  // The quotes belong to the result here, whereas AsString gives the bare text.
  EXPECT_EQ(day["weekday"].ToString(), "\"Tuesday\"");
  EXPECT_EQ(day["icon"].ToString(), "null");
  EXPECT_EQ(JsonValue::Parse(R"({"a":[1,"x"]})").ToString(), R"({"a":[1,"x"]})");
}

TEST(Json, ValuesOutliveTheirRootHandle) {
  JsonValue weekday;
  {
    auto root = JsonValue::Parse(kForecast);
    weekday = root["forecast"]["days"][0]["weekday"];
  }
  EXPECT_EQ(weekday.AsString(), "Monday");
}

TEST(Json, ALimitKeepsTheFirstEntriesOfEveryArray) {
  const auto root = JsonValue::Parse(
      R"({"a": [1, [2, 3, 4], {"b": [5, 6, 7]}, 8], "c": [{"d": 1}, {"d": 2}, {"d": [9]}],
          "e": {"f": 1, "g": 2, "h": 3}, "i": [[1, 2, 3], [4, 5, 6], [7]]})",
      2);
  // With a limit of 2, "a" keeps 1 and [2,3,4], which is itself cut to [2,3]; the object holding
  // "b" and the 8 are dropped. "e" keeps its three members because the limit counts array entries.
  EXPECT_EQ(root.ToString(),
            R"({"a":[1,[2,3]],"c":[{"d":1},{"d":2}],"e":{"f":1,"g":2,"h":3},"i":[[1,2],[4,5]]})")
      << "objects keep every member";
  EXPECT_EQ(JsonValue::Parse("[1, 2, 3]", 0).ToString(), "[]");
  EXPECT_EQ(JsonValue::Parse("7", 0).ToString(), "7");
  EXPECT_THROW(JsonValue::Parse("[1, 2, 3", 2), sys::FormatException)
      << "the skipped part must still be JSON";

  // A day array far longer than what is read keeps only what is read.
  std::string days = "[";
  // The first entry goes without a comma, as a leading one would make the text invalid JSON.
  for (int i = 0; i < 200000; ++i) days += i ? ",{\"high\": 72.3}" : "{\"high\": 72.3}";
  days += "]";
  const auto kept = JsonValue::Parse(R"({"days": )" + days + "}", 7)["days"];
  EXPECT_EQ(kept.Size(), 7u);
  EXPECT_DOUBLE_EQ(kept[6]["high"].ToDouble(), 72.3);
}

TEST(Json, TextThatIsNotJsonIsAFormatFailure) {
  // Covers a trailing comma, single quotes, text after the document, a literal cut short and,
  // last, the byte 0xFF, which cannot occur in UTF-8.
  for (const char* text :
       {"", "  ", "{", "[1,]", "{'a':1}", "{\"a\":1} x", "tru", "\"unterminated", "\"\xff\""})
    EXPECT_THROW(JsonValue::Parse(text), sys::FormatException) << text;
}

TEST(Json, NestingIsBoundedSoDeepDocumentsCannotExhaustTheStack) {
  // An object's innermost member needs a value; an array may be empty.
  auto nested = [](std::size_t depth, const std::string& open, const std::string& close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    // Depth 2 gives [[]] for arrays but {"a":{"a":0}} for objects, since a member name must be
    // followed by a value.
    if (open.back() == ':') text += "0";
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  const std::size_t bound = JsonValue::kMaxDepth;
  // At the bound the document is read and serialised as usual.
  EXPECT_EQ(JsonValue::Parse(nested(bound, "[", "]")).ToString(), nested(bound, "[", "]"));
  EXPECT_NO_THROW(JsonValue::Parse(nested(bound - 1, "{\"a\":", "}")));
  // Brackets inside strings are text, not nesting.
  EXPECT_NO_THROW(JsonValue::Parse("[\"" + std::string(100000, '[') + "\\\"\"]"));
  // One level more, or 100,000 (which crashed when serialised), is a clear parse failure.
  for (std::size_t depth : {bound + 1, std::size_t{100000}}) {
    for (auto [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
      try {
        JsonValue::Parse(nested(depth, open, close));
        ADD_FAILURE() << "accepted depth " << depth;
      } catch (const sys::FormatException& e) {
        EXPECT_STREQ(e.what(), "The JSON document is nested too deeply.");
      }
    }
  }
}

TEST(Json, WrongKindsMissingMembersAndBadNumbersFailClearly) {
  auto root = JsonValue::Parse(kForecast);
  auto day = root["forecast"]["days"][0];
  EXPECT_THROW(root["nothing"], sys::IndexOutOfRangeException);
  EXPECT_THROW(root["forecast"]["days"][2], sys::IndexOutOfRangeException);
  // Asking text for a member, or an object for a position, is a wrong kind rather than a missing
  // entry, hence the different exception from the two lines above.
  EXPECT_THROW(day["weekday"]["x"], sys::InvalidCastException);
  EXPECT_THROW(root[0], sys::InvalidCastException);
  EXPECT_THROW(day["high"].AsString(), sys::InvalidCastException);
  // "Monday" is text, a kind that may hold a number, so its content is at fault; a bool cannot be
  // converted at all.
  EXPECT_THROW(day["weekday"].ToDouble(), sys::FormatException);
  EXPECT_THROW(root["flag"].ToDouble(), sys::InvalidCastException);
  for (const char* text : {R"("")", R"("1,5")", R"("inf")", R"("nan")", R"("0x10")", R"("12abc")"})
    EXPECT_THROW(JsonValue::Parse(text).ToDouble(), sys::FormatException) << text;
  // Surrounding blanks and a leading plus are accepted: 1.5 times 100 is 150.
  EXPECT_DOUBLE_EQ(JsonValue::Parse(R"(" +1.5e2 ")").ToDouble(), 150);
  EXPECT_EQ(JsonValue().Size(), 0u);
  EXPECT_TRUE(JsonValue().IsNull());
}

}  // namespace
