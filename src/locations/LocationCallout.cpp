/*
 * Measures and draws a callout of four text lines and works out the two touch areas over them.
 * UpdateLayout has to run after a change of Location and before drawRect: it fills the texts,
 * sizes and content extent that drawRect uses without measuring again. LayOut and drawRect step
 * down the lines with the same heights and Padding, so a change to spacing or order belongs in
 * both.
 */
#include "locations/LocationCallout.h"

#include <algorithm>

#include "data/LocationLoader.h"
#include "data/LocationRecord.h"
#include "shell/SplitViewController.h"
#include "ui/NSString.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"

LocationCallout::LocationCallout() {
  Location = std::make_shared<LocationRecord>();
  setBackgroundColor(UIColor::clearColor());
  // The locations map's title, which the top bar's locations button shows.
  Title = SplitViewController::LocationsButtonTitle;
}

std::string LocationCallout::CityLine(const LocationRecord& record) {
  std::string line = record.City;
  line.append(LocationLoader::AddressSeparator);
  line.append(record.State);
  line.append(LocationLoader::AddressSeparator);
  line.append(record.ZipCode);
  return line;
}

// Dereferences Location unchecked; UpdateLayout tests it first. A missing name becomes an empty
// string.
void LocationCallout::MeasureTexts() {
  const auto& record = *Location;
  NameText = record.Name.value_or(std::string());
  AddressText = record.Address;
  PhoneText = record.PhoneNumber;
  CityLineText = CityLine(record);
  auto font = UIFont::systemFontOfSize(FontSize);
  NameSize = NSString(NameText).sizeWithFont(font);
  AddressSize = NSString(AddressText).sizeWithFont(font);
  PhoneSize = NSString(PhoneText).sizeWithFont(font);
  CityLineSize = NSString(CityLineText).sizeWithFont(font);
}

void LocationCallout::UpdateLayout() {
  if (!Location) return;
  FrameRect = StandardFrame;
  MeasureTexts();
  LayOut(NameSize, AddressSize, PhoneSize, CityLineSize);
}

void LocationCallout::LayOut(CGSize name, CGSize address, CGSize phone, CGSize cityLine) {
  const double pad = Padding;
  NameSize = name;
  AddressSize = address;
  PhoneSize = phone;
  CityLineSize = cityLine;
  ContentWidth = std::max({name.width, address.width, phone.width, cityLine.width});
  // Four lines, three gaps: heights of 20 and a pad of 5 give 95, with the lines at 0, 25, 50 and
  // 75 from the top. The directions area then starts at 25 and is 45 high, inner gap included,
  // ending 5 above the telephone area.
  ContentHeight = name.height + address.height + phone.height + cityLine.height + 3 * pad;
  BubbleRect = BubbleFor(TipFor(FrameRect), ContentWidth, ContentHeight);
  DirectionsArea = CGRectMake(BubbleRect.X(), BubbleRect.Y() + name.height + pad, ContentWidth,
                              address.height + cityLine.height + pad);
  PhoneArea = CGRectMake(BubbleRect.X(),
                         BubbleRect.Y() + name.height + address.height + cityLine.height + 3 * pad,
                         phone.width, phone.height);
}

void LocationCallout::drawRect(const CGRect& rect) {
  if (!Location) return;
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGPoint tip = TipFor(rect);
  // The tip comes from the rect being drawn, while the touch areas stay where LayOut put them from
  // FrameRect; they cover the text when both rects give the same tip.
  BubbleRect = BubbleFor(tip, ContentWidth, ContentHeight);
  DrawBubble(*context, rect, tip);

  auto font = UIFont::systemFontOfSize(FontSize);
  const double pad = Padding;
  const double x = BubbleRect.X();
  double y = BubbleRect.Y();
  UIColor::blackColor().set();
  NSString(NameText).drawInRect({{x, y}, NameSize}, font);
  UIColor::blueColor().set();
  y += NameSize.height + pad;
  NSString(AddressText).drawInRect({{x, y}, AddressSize}, font);
  y += AddressSize.height + pad;
  NSString(CityLineText).drawInRect({{x, y}, CityLineSize}, font);
  y += CityLineSize.height + pad;
  NSString(PhoneText).drawInRect({{x, y}, PhoneSize}, font);
}
