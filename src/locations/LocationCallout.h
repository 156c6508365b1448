#pragma once

#include <string>

#include "pins/Callout.h"

// The locations map's callout: the location's name in black, then its address, city line and
// telephone number in blue. The address and city lines are the directions touch area, the
// telephone line (as wide as the number) the telephone touch area. Main thread.
class LocationCallout : public Callout {
 public:
  LocationCallout();

  void UpdateLayout() override;
  void drawRect(const CGRect& rect) override;  // Draw

  // The city line of the callout and the location list: city, state and ZIP code.
  static std::string CityLine(const LocationRecord& record);

  // The rectangles for the four measured sizes (what UpdateLayout does after measuring).
  void LayOut(CGSize name, CGSize address, CGSize phone, CGSize cityLine);

  std::string NameText;
  std::string AddressText;
  std::string PhoneText;
  std::string CityLineText;
  CGSize NameSize{};
  CGSize AddressSize{};
  CGSize PhoneSize{};
  CGSize CityLineSize{};

 private:
  void MeasureTexts();
};
