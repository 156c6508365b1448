/*
 * Checks the small UI helpers one by one: the orientation tests, image decoding from bytes and
 * streams, and the notification observers. Bad or missing image data is expected to give a null
 * image, whereas a missing handler is expected to throw. The observer test works on the shared
 * notification center, so it removes its own registrations.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/NSNotificationCenter.h"
#include "shell/UiHelpers.h"
#include "system/Exceptions.h"
#include "ui/UIImage.h"
#include "ui/UITextField.h"

namespace {

// A 2 x 1 PNG (one red, one blue pixel).
const std::vector<std::uint8_t> TinyPng{
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff, 0xe2, 0x23,
    0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(UiHelpersTest, OrientationsOneToFourAreEitherPortraitOrLandscape) {
  struct Case {
    std::int64_t orientation;
    bool portrait;
    bool landscape;
  };
  // Covers both edges of the valid range, 0 and 5, and a negative value; outside 1 to 4 neither
  // answer may be true, so one is not simply the opposite of the other.
  for (const auto& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, false},
                        Case{3, false, true}, Case{4, false, true}, Case{5, false, false},
                        Case{6, false, false}, Case{-1, false, false}}) {
    EXPECT_EQ(UiHelpers::IsPortrait(c.orientation), c.portrait) << c.orientation;
    EXPECT_EQ(UiHelpers::IsLandscape(c.orientation), c.landscape) << c.orientation;
  }
}

TEST(UiHelpersTest, ImageFromBytesDecodesPicturesAndRefusesTheRest) {
  auto image = UiHelpers::ImageFromBytes(&TinyPng);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size().width, 2);
  EXPECT_EQ(image->size().height, 1);

  const std::vector<std::uint8_t> text{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
  const std::vector<std::uint8_t> empty;
  // Twenty bytes still contain the complete 8-byte PNG signature, so recognising the signature
  // alone is not enough to refuse this input.
  auto truncated = std::vector<std::uint8_t>(TinyPng.begin(), TinyPng.begin() + 20);
  EXPECT_EQ(UiHelpers::ImageFromBytes(&text), nullptr);
  EXPECT_EQ(UiHelpers::ImageFromBytes(&empty), nullptr);
  EXPECT_EQ(UiHelpers::ImageFromBytes(&truncated), nullptr);
  EXPECT_EQ(UiHelpers::ImageFromBytes(nullptr), nullptr);
}

TEST(UiHelpersTest, ImageFromStreamReadsToTheEnd) {
  // Built from an iterator pair because the data contains zero bytes, at which a string made from
  // a plain char pointer would end.
  std::istringstream png(std::string(TinyPng.begin(), TinyPng.end()));
  auto image = UiHelpers::ImageFromStream(&png);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size().width, 2);

  std::istringstream junk("GIF8 but not really");
  EXPECT_EQ(UiHelpers::ImageFromStream(&junk), nullptr);
  EXPECT_EQ(UiHelpers::ImageFromStream(nullptr), nullptr);
}

TEST(UiHelpersTest, ObserversCallTheHandlerWithTheirSenderOnly) {
  auto& center = NSNotificationCenter::defaultCenter();
  // The values are never used; the three ints only supply distinct addresses to act as senders.
  int field = 0, otherField = 0, view = 0;
  std::vector<const void*> fieldCalls, viewCalls;
  auto fieldToken = UiHelpers::ObserveTextFieldNotification(
      &field, [&](const void* s) { fieldCalls.push_back(s); });
  auto viewToken =
      UiHelpers::ObserveTextViewNotification(&view, [&](const void* s) { viewCalls.push_back(s); });

  // Of these five posts each handler may hear one. The field's handler takes the first and must
  // ignore the second and third, which have the right name but another sender; the view's takes
  // the fourth and ignores the fifth.
  center.postNotificationName(UITextFieldTextDidChangeNotification, &field);
  center.postNotificationName(UITextFieldTextDidChangeNotification, &otherField);
  center.postNotificationName(UITextFieldTextDidChangeNotification, &view);
  center.postNotificationName(UiHelpers::TextViewNotification, &view);
  center.postNotificationName(UiHelpers::TextViewNotification, &field);
  EXPECT_EQ(fieldCalls, std::vector<const void*>{&field});
  EXPECT_EQ(viewCalls, std::vector<const void*>{&view});

  // The handlers capture local vectors by reference, so they must be unregistered before the test
  // ends. The post that follows shows the removal worked, with the count staying at 1.
  center.removeObserver(fieldToken);
  center.removeObserver(viewToken);
  center.postNotificationName(UITextFieldTextDidChangeNotification, &field);
  EXPECT_EQ(fieldCalls.size(), 1u);
}

TEST(UiHelpersTest, MissingHandlerFailsAtOnce) {
  int sender = 0;
  // The error is raised on registration, not at the first notification, where the faulty caller
  // would be harder to find.
  EXPECT_THROW(UiHelpers::ObserveTextFieldNotification(&sender, nullptr),
               sys::ArgumentNullException);
  EXPECT_THROW(UiHelpers::ObserveTextViewNotification(&sender, {}), sys::ArgumentNullException);
}

}  // namespace
