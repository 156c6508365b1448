#pragma once

#include "foundation/NSNotificationCenter.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <vector>

class UIImage;

// Small helpers for screens: text-change observation through the default notification center,
// orientation tests and images from raw bytes. No state of their own. The observers run on the
// posting thread; the image helpers on any thread.
class UiHelpers {
 public:
  using Sender = const void*;
  using SenderAction = std::function<void(Sender)>;

  // The text field's own notification is the platform's UITextFieldTextDidChangeNotification.
  static constexpr const char* TextViewNotification = "UITextViewTextDidChangeNotification";

  // Calls handler(sender) whenever the sender posts the text-changed notification of a text
  // field (or text view). Remove the observer with the token. A missing handler throws
  // sys::ArgumentNullException.
  static NSNotificationCenter::ObserverToken ObserveTextFieldNotification(Sender sender,
                                                                          SenderAction handler);
  static NSNotificationCenter::ObserverToken ObserveTextViewNotification(Sender sender,
                                                                         SenderAction handler);

  // Interface orientations: 1 and 2 are portrait, 3 and 4 landscape; anything else neither.
  static bool IsLandscape(std::int64_t orientation);
  static bool IsPortrait(std::int64_t orientation);

  // nullptr for no input or bytes that are no picture.
  static std::shared_ptr<UIImage> ImageFromBytes(const std::vector<std::uint8_t>* bytes);
  // Reads the stream to its end; nullptr for no stream or content that is no picture.
  static std::shared_ptr<UIImage> ImageFromStream(std::istream* stream);
};
