/*
 * Checks the text form of a Guid in both directions, its byte order, its sorting and the marks of
 * freshly made ones. Parse and TryParse get the same bad input, since they must refuse the same
 * text in different ways.
 */
#include <gtest/gtest.h>

#include <set>

#include "system/Exceptions.h"
#include "system/Guid.h"

using sys::Guid;

TEST(Guid, ParsesAndPrintsTheDashedForm) {
  Guid g = Guid::Parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_EQ(g.ToString(), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
  // Bytes follow the text from left to right, with no group swapped: 6F comes first, the final FF
  // last.
  EXPECT_EQ(g.ToBytes()[0], 0x6F);
  EXPECT_EQ(g.ToBytes()[15], 0xFF);
  EXPECT_EQ(Guid::Parse(" {6f9619ff-8b86-d011-b42d-00c04fc964ff} "), g);
  EXPECT_EQ(Guid::Parse(g.ToString()), g);
}

TEST(Guid, EmptyIsAllZeros) {
  EXPECT_TRUE(Guid::Empty().IsEmpty());
  EXPECT_EQ(Guid::Empty().ToString(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(Guid::Parse("00000000-0000-0000-0000-000000000000"), Guid());
  EXPECT_FALSE(Guid::Parse("00000000-0000-0000-0000-000000000001").IsEmpty());
}

TEST(Guid, RejectsMalformedText) {
  for (const char* text :
       {"", "6f9619ff8b86d011b42d00c04fc964ff", "6f9619ff-8b86-d011-b42d-00c04fc964f",
        "6f9619ff-8b86-d011-b42d-00c04fc964fff", "6f9619ff-8b86-d011-b42d_00c04fc964ff",
        "6f9619fg-8b86-d011-b42d-00c04fc964ff", "{6f9619ff-8b86-d011-b42d-00c04fc964ff",
        "6f9619f-f8b86-d011-b42d-00c04fc964ff"}) {
    EXPECT_THROW(Guid::Parse(text), sys::FormatException) << text;
    Guid untouched = Guid::Parse("11111111-1111-1111-1111-111111111111");
    // A failed TryParse must leave the caller's value as it was, hence the recognisable ones.
    EXPECT_FALSE(Guid::TryParse(text, untouched));
    EXPECT_EQ(untouched.ToString(), "11111111-1111-1111-1111-111111111111");
  }
}

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
  std::set<Guid> seen;
  for (int i = 0; i < 1000; ++i) {
    Guid g = Guid::NewGuid();
    // Index 14 is the first digit of the third group: 8 digits, a dash, 4 digits, a dash.
    EXPECT_EQ(g.ToString()[14], '4');
    EXPECT_EQ(g.ToBytes()[8] & 0xC0, 0x80);
    EXPECT_TRUE(seen.insert(g).second);
  }
}

TEST(Guid, OrdersByBytes) {
  EXPECT_LT(Guid::Parse("00000000-0000-0000-0000-000000000001"),
            Guid::Parse("00000000-0000-0000-0000-000000000002"));
  // The first byte decides, 0x0f against 0x10, although the later bytes are larger on the left.
  EXPECT_LT(Guid::Parse("0fffffff-ffff-ffff-ffff-ffffffffffff"),
            Guid::Parse("10000000-0000-0000-0000-000000000000"));
}
