/*
 * Builds addresses as plain text and hands them to the shared application to open. Directions pass
 * each record field and coordinate through EncodeQueryValue and join them with literal plus signs,
 * while a telephone number is appended to its prefix as given.
 */
#include "pins/detail/LocationUrls.h"

#include <iostream>

#include "data/LocationRecord.h"
#include "foundation/NSURL.h"
#include "system/Culture.h"
#include "ui/UIApplication.h"

namespace location_urls {

std::string EncodeQueryValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Plain char may be signed; without the cast a byte above 0x7F could give a negative index
    // into kHex.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      // High four bits first: '&' is 0x26 and becomes %26. Encoding goes byte by byte, so a
      // two-byte UTF-8 character becomes two such groups.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string DirectionsAddress(const LocationRecord& record, CLLocationCoordinate2D start) {
  std::string text(DirectionsPrefix);
  text.append(EncodeQueryValue(record.Address));
  // Appended unencoded, as EncodeQueryValue would turn this separator into %2B. An empty field
  // still leaves its plus.
  text.push_back('+');
  text.append(EncodeQueryValue(record.City));
  text.push_back('+');
  text.append(EncodeQueryValue(record.State));
  text.push_back('+');
  text.append(EncodeQueryValue(record.ZipCode));
  text.append(DirectionsStartParameter);
  // The maps service reads the invariant form; "42,5" would be a different place.
  text.append(EncodeQueryValue(sys::Culture::InvariantFormatDouble(start.latitude)));
  text.push_back('+');
  // The minus sign is unreserved, so 42.5 and -83.5 give "42.5+-83.5".
  text.append(EncodeQueryValue(sys::Culture::InvariantFormatDouble(start.longitude)));
  return text;
}

void OpenDirections(const LocationRecord& record, CLLocationCoordinate2D start) {
  auto url = NSURL::URLWithString(DirectionsAddress(record, start));
  UIApplication::sharedApplication().openURL(url);
}

void OpenTelephone(const std::string& phoneNumber) {
  std::string text(TelephonePrefix);
  text.append(phoneNumber);
  auto url = NSURL::initWithString(text);
  auto& application = UIApplication::sharedApplication();
  if (application.canOpenURL(url)) {
    application.openURL(url);
    return;
  }
  std::cout << TelephoneUnavailableLine << text << std::endl;
}

}  // namespace location_urls
