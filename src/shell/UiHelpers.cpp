/*
 * Wraps platform calls for screens: text-change notifications, orientation checks and images built
 * from raw bytes. Both observer methods go through Observe and differ only in the notification
 * name; both image methods return null for a null input and otherwise hand an NSData object to
 * UIImage for decoding.
 */
#include "shell/UiHelpers.h"

#include <iterator>

#include "foundation/NSData.h"
#include "system/Exceptions.h"
#include "ui/UIImage.h"
#include "ui/UITextField.h"

namespace {

NSNotificationCenter::ObserverToken Observe(const char* name, UiHelpers::Sender sender,
                                            UiHelpers::SenderAction handler) {
  // Checked at registration; an empty std::function would otherwise throw only later, when the
  // notification is posted.
  if (!handler) throw sys::ArgumentNullException("Value cannot be null. Parameter name: handler");
  // The center keeps the handler alive for as long as the observer is registered.
  return NSNotificationCenter::defaultCenter().addObserver(
      name, sender,
      [sender, handler = std::move(handler)](const NSNotification&) { handler(sender); });
}

}  // namespace

NSNotificationCenter::ObserverToken UiHelpers::ObserveTextFieldNotification(Sender sender,
                                                                            SenderAction handler) {
  return Observe(UITextFieldTextDidChangeNotification, sender, std::move(handler));
}

NSNotificationCenter::ObserverToken UiHelpers::ObserveTextViewNotification(Sender sender,
                                                                           SenderAction handler) {
  return Observe(TextViewNotification, sender, std::move(handler));
}

bool UiHelpers::IsLandscape(std::int64_t orientation) {
  return orientation == 3 || orientation == 4;
}

bool UiHelpers::IsPortrait(std::int64_t orientation) {
  return orientation == 1 || orientation == 2;
}

std::shared_ptr<UIImage> UiHelpers::ImageFromBytes(const std::vector<std::uint8_t>* bytes) {
  // Only a null pointer stops here; an empty vector goes on to UIImage as zero bytes.
  if (!bytes) return nullptr;
  // The data object goes out of scope here whether or not a picture could be made of it.
  auto data = NSData::dataWithBytes(bytes->data(), bytes->size());
  return UIImage::imageWithData(data);
}

std::shared_ptr<UIImage> UiHelpers::ImageFromStream(std::istream* stream) {
  if (!stream) return nullptr;
  // istreambuf_iterator reads raw characters from the stream's current position, so bytes that
  // look like whitespace are kept; formatted extraction would skip them.
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(*stream),
                                  std::istreambuf_iterator<char>()};
  auto data = std::make_shared<NSData>(std::move(bytes));
  return UIImage::imageWithData(data);
}
