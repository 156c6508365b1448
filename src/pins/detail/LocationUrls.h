#pragma once

#include <string>
#include <string_view>

#include "location/CLLocationCoordinate2D.h"

struct LocationRecord;

// The addresses the location pins and the location list open through the system: a telephone
// call and directions from the user's position to a location. Main thread.
namespace location_urls {

inline constexpr std::string_view TelephonePrefix = "tel:";
inline constexpr std::string_view DirectionsPrefix = "http://maps.apple.com/?daddr=";
inline constexpr std::string_view DirectionsStartParameter = "&saddr=";
inline constexpr std::string_view TelephoneUnavailableLine =
    "This device cannot open the telephone address ";

// Opens tel:NUMBER when the system can open it; otherwise writes one line to standard output.
// A number that forms no valid address opens nothing.
void OpenTelephone(const std::string& phoneNumber);

// The directions address: the location's address, city, state and ZIP code as the destination,
// the start position's latitude and longitude (invariant numbers: 42.5) as the start. Each part
// is a query value: a space becomes a plus sign, characters other than letters, digits and
// "-._~" are percent-encoded, so '&', '#' or '+' in an address cannot change the request.
std::string DirectionsAddress(const LocationRecord& record, CLLocationCoordinate2D start);

// Opens the directions address, without asking the system first; nothing for an invalid one.
void OpenDirections(const LocationRecord& record, CLLocationCoordinate2D start);

// One query value encoded as above.
std::string EncodeQueryValue(std::string_view text);

}  // namespace location_urls
