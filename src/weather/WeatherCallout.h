#pragma once

#include <array>
#include <string>
#include <string_view>

#include "locations/Callout.h"

struct WeatherConditions;

// The bubble over a selected pin of the weather map: the location's name, four lines of current
// conditions fetched for its ZIP code at every redraw, and a blue forecast line that the pin's
// hit test turns into the forecast panel; a 45 x 45 condition icon stands right of the condition
// lines. All texts in the 11-point system font. Main thread.
class WeatherCallout : public Callout {
 public:
  static constexpr double TextSize = 11;
  static constexpr double IconSize = 45;
  static constexpr std::string_view ForecastCaption = "Touch here for the forecast";
  // Line 2 when the conditions cannot be fetched or read.
  static constexpr std::string_view UnavailableText = "Current conditions unavailable";

  WeatherCallout();

  // The frame, BubbleRect and ForecastArea, measured with the condition lines empty.
  void UpdateLayout() override;
  // Fetches the conditions and draws bubble, lines and icon.
  void drawRect(const CGRect& rect) override;  // Draw

  // The six lines as drawn for these conditions (none: they could not be fetched or read).
  std::array<std::string, 6> LinesFor(const WeatherConditions* conditions) const;

 private:
  struct Measure {
    std::array<CGSize, 6> sizes{};
    double conditionsWidth = 0;  // M2: the widest of lines 2 to 5
    double width = 0;            // W
    double height = 0;           // H
  };
  Measure MeasureLines(const std::array<std::string, 6>& lines) const;
};
