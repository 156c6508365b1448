#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/BackgroundRequest.h"
#include "pins/Callout.h"
#include "weather/WeatherConditions.h"

// The bubble over a selected pin of the weather map: the location's name, four lines of current
// conditions for its ZIP code, and a blue forecast line that the pin's hit test turns into the
// forecast panel; a 45 x 45 condition icon stands right of the condition lines while there are
// conditions. All texts in the 11-point system font; a line wider than the bubble's maximum
// width is cut with an ellipsis. The conditions are downloaded in the background when a pin is
// selected (LoadConditions); drawing only shows what has come. Main thread.
class WeatherCallout : public Callout {
 public:
  static constexpr double TextSize = 11;
  static constexpr double IconSize = 45;
  static constexpr std::string_view ForecastCaption = "Touch here for the forecast";
  // Line 2 when the conditions cannot be fetched or read.
  static constexpr std::string_view UnavailableText = "Current conditions unavailable";
  // The widest the text block gets: the bubble stays inside the callout's 400 points.
  static constexpr double MaximumWidth = 360;
  static constexpr std::string_view Ellipsis = "\u2026";
  // More characters than any line of MaximumWidth holds.
  static constexpr std::size_t MaximumCharacters = 400;
  // Line 2 while they are being fetched.
  static constexpr std::string_view LoadingText = "Loading current conditions...";

  WeatherCallout();

  // The frame, BubbleRect and ForecastArea, measured with the condition lines empty.
  void UpdateLayout() override;
  // Draws bubble, lines and icon with the conditions that have come for the location's ZIP
  // code; BubbleRect and ForecastArea then follow the drawing.
  void drawRect(const CGRect& rect) override;  // Draw

  // Downloads the conditions of the location's ZIP code in the background, replacing a download
  // under way; the callout redraws when they come. CancelConditions drops the one under way.
  void LoadConditions();
  void CancelConditions();
  // Called once the download ended (conditions or their failure), the bubble measured for what
  // it now shows, so the map can keep it in view.
  std::function<void()> ConditionsChanged;

  // The six lines as drawn for these conditions (none: they could not be fetched or read).
  std::array<std::string, 6> LinesFor(const WeatherConditions* conditions) const;
  // The text, or as much of it as fits the width with the ellipsis after it.
  static std::string FitLine(const std::string& text, double width);
  // The six lines as drawn now: with the conditions that have come for the location's ZIP code,
  // LoadingText on line 2 while they are under way.
  std::array<std::string, 6> CurrentLines() const;

 private:
  enum class ConditionsState { Loading, Loaded, Unavailable };
  // The ZIP code the conditions below are (or are being fetched) for.
  std::optional<std::string> ConditionsZip;
  ConditionsState State = ConditionsState::Loading;
  std::optional<WeatherConditions> Conditions;
  std::shared_ptr<fdn::BackgroundRequest> ConditionsRequest;
  // The conditions that have come for the location's ZIP code.
  std::optional<WeatherConditions> ShownConditions() const;

  struct Measure {
    std::array<CGSize, 6> sizes{};
    double conditionsWidth = 0;  // M2: the widest of lines 2 to 5
    double width = 0;            // W
    double height = 0;           // H
  };
  Measure MeasureLines(const std::array<std::string, 6>& lines, bool showsIcon) const;
  // BubbleRect for the current lines in the drawing rectangle; their measures.
  Measure LayOutBubble(const CGRect& rect);
};
