#include <gtest/gtest.h>

#include "foundation/Json.h"
#include "system/Exceptions.h"

using fdn::JsonValue;

namespace {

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
  EXPECT_DOUBLE_EQ(days[1]["low"].ToDouble(), -10);
  EXPECT_TRUE(days[1]["icon"].IsNull());
  EXPECT_TRUE(root["flag"].AsBool());
}

TEST(Json, ToStringIsTheValueSerialisedAsJson) {
  auto day = JsonValue::Parse(kForecast)["forecast"]["days"][1];
  EXPECT_EQ(day["high"].ToString(), "72.3");
  EXPECT_EQ(JsonValue::Parse("[72]")[0].ToString(), "72");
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

TEST(Json, TextThatIsNotJsonIsAFormatFailure) {
  for (const char* text :
       {"", "  ", "{", "[1,]", "{'a':1}", "{\"a\":1} x", "tru", "\"unterminated", "\"\xff\""})
    EXPECT_THROW(JsonValue::Parse(text), sys::FormatException) << text;
}

TEST(Json, WrongKindsMissingMembersAndBadNumbersFailClearly) {
  auto root = JsonValue::Parse(kForecast);
  auto day = root["forecast"]["days"][0];
  EXPECT_THROW(root["nothing"], sys::IndexOutOfRangeException);
  EXPECT_THROW(root["forecast"]["days"][2], sys::IndexOutOfRangeException);
  EXPECT_THROW(day["weekday"]["x"], sys::InvalidCastException);
  EXPECT_THROW(root[0], sys::InvalidCastException);
  EXPECT_THROW(day["high"].AsString(), sys::InvalidCastException);
  EXPECT_THROW(day["weekday"].ToDouble(), sys::FormatException);
  EXPECT_THROW(root["flag"].ToDouble(), sys::InvalidCastException);
  for (const char* text : {R"("")", R"("1,5")", R"("inf")", R"("nan")", R"("0x10")", R"("12abc")"})
    EXPECT_THROW(JsonValue::Parse(text).ToDouble(), sys::FormatException) << text;
  EXPECT_DOUBLE_EQ(JsonValue::Parse(R"(" +1.5e2 ")").ToDouble(), 150);
  EXPECT_EQ(JsonValue().Size(), 0u);
  EXPECT_TRUE(JsonValue().IsNull());
}

}  // namespace
