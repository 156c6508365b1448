#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/LocationRecord.h"
#include "foundation/BackgroundRequest.h"
#include "ui/UIView.h"
#include "ui/UIViewController.h"
#include "weather/ForecastDayRecord.h"
#include "weather/WeatherObservation.h"

class SplitViewController;
class UIButton;
class UIImageView;
class UILabel;

// The forecast panel the weather map slides in over itself: the current observation of one
// location (temperature, icon, description, two details) above a strip of six forecast days.
// Not a storyboard screen: the weather map makes one, adds its view to the map and fills it
// after each forecast download (Observation, ForecastDays and Location, then UpdateForecast).
// The views are made once, when the view first loads, and laid out for its size then and at
// every LayOut (the weather map calls it once it has given the panel its own frame). Its icons
// are downloaded in the background, all at once, and each shows when it comes. Main thread
// only.
class ForecastController : public UIViewController {
 public:
  // One day of the strip: weekday caption, icon, high and low.
  class forcastDay : public UIView {
   public:
    forcastDay();

    std::shared_ptr<UILabel> HighLabel;
    std::shared_ptr<UILabel> LowLabel;
    std::shared_ptr<UIImageView> IconView;
    std::shared_ptr<UILabel> DayLabel;
    std::shared_ptr<UILabel> HighCaption;
    std::shared_ptr<UILabel> LowCaption;
  };

  static constexpr std::size_t DayCount = 6;

  // Built-in texts.
  static constexpr std::string_view LocationCaption = "Location";
  static constexpr std::string_view ConditionsCaption = "Current Conditions";
  static constexpr std::string_view Detail1Caption = "Humidity";
  static constexpr std::string_view Detail2Caption = "Station";
  static constexpr std::string_view HighCaption = "High";
  static constexpr std::string_view LowCaption = "Low";
  static constexpr std::string_view HighPlaceholder = "--";
  static constexpr std::string_view LowPlaceholder = "--";
  static constexpr std::string_view PlaceholderImage = "images/forecast-placeholder.png";
  static constexpr std::string_view CloseTitle = "Close";
  static constexpr std::string_view TemperatureSuffix = "\u00B0F";
  static constexpr std::string_view NoDataText = "No forecast available";
  // A temperature that did not come or does not read.
  static constexpr std::string_view UnavailableText = "--";
  // The strip's temperatures: this size, or smaller where a value would not fit its day.
  static constexpr double ValueFontSize = 30;
  static constexpr double MinimumValueFontSize = 8;
  // The location line and the second detail: this size, or smaller where the text would not
  // fit its label, down to a size still read at a glance.
  static constexpr double DetailFontSize = 20;
  static constexpr double MinimumDetailFontSize = 12;
  // The location line's row: one line's, or two lines' at the detail size when the text needs
  // them (a long address keeps its state in view before its font shrinks).
  static constexpr double LocationRowHeight = 30;
  static constexpr long LocationLines = 2;
  // The current temperature: this size, or smaller where the panel is too short for its row.
  static constexpr double TemperatureFontSize = 50;
  // Between the panel's edges and its location line and second detail.
  static constexpr double DetailMargin = 10;
  // A day's rows below its icon and above it (the caption): what the icon leaves room for.
  static constexpr double StripRowsHeight = 20 + 20 + 30 + 20 + 30;
  // Where a second detail too wide for the panel is broken: before the observation time.
  static constexpr std::string_view LineBreakPattern = "observed at";
  static constexpr std::string_view LineBreakText = "\n";
  // Weekday names as the forecast document gives them, and their captions, Monday first.
  static constexpr std::array<std::string_view, 7> WeekdayNames = {
      "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  static constexpr std::array<std::string_view, 7> WeekdayCaptions = {"Mon", "Tue", "Wed", "Thu",
                                                                      "Fri", "Sat", "Sun"};

  ForecastController();

  void viewDidLoad() override;  // ViewDidLoad: builds the layout
  // Makes and adds the views, then lays them out.
  void BuildLayout();
  // Sets every frame from the view's current size and the location line's text: the strip
  // across its lower 45 %.
  void LayOut();
  // Fills the panel from Observation, ForecastDays and Location; an empty day list shows the
  // no-data state over the observation that came with it (nothing when none came). Nothing of
  // the previous forecast stays. Cancels the icon downloads of the previous forecast.
  void UpdateForecast();
  // Drops the icon downloads under way.
  void CancelIcons();

  // The temperature as the panel shows it: one decimal at most, in the current locale, with
  // the suffix ("68.4°F", "72°F"); UnavailableText alone when there is none.
  static std::string FormatTemperature(std::optional<double> fahrenheit);
  // A forecast temperature as the strip shows it: whole degrees, rounded half away from zero, in
  // the current locale ("29" for "28.5"); UnavailableText when absent or unreadable.
  static std::string StripTemperature(const std::optional<std::string>& fahrenheit);
  // The second detail as the panel shows it when it is wider than the panel: the character
  // before the first pattern match replaced by the line-break text (a match at the first
  // character gets the line-break text before it); nullopt when the pattern finds no match.
  static std::optional<std::string> BreakLine(std::string_view text);

  WeatherObservation Observation;
  std::vector<ForecastDayRecord> ForecastDays;
  SplitViewController* Shell = nullptr;
  std::shared_ptr<const LocationRecord> Location;
  std::vector<std::shared_ptr<forcastDay>> DayViews;
  std::shared_ptr<UIButton> CloseButton;
  std::shared_ptr<UIImageView> ConditionImage;
  std::shared_ptr<UILabel> Detail2Label;
  std::shared_ptr<UILabel> TemperatureLabel;
  std::shared_ptr<UILabel> Detail1Label;
  std::shared_ptr<UILabel> LocationLabel;
  std::shared_ptr<UILabel> DescriptionLabel;
  std::vector<std::shared_ptr<fdn::BackgroundRequest>> IconRequests;

 private:
  void ShowObservation();
  void ShowNoData();
  // The location line's row height for its text at the panel's width, before the panel's room
  // is shared out.
  double WantedLocationHeight(double width) const;
  // The label's font for its text: `size`, or the largest whole size down to `minimum` at which
  // the text fits its frame (one line: its width; wrapped: its height at its width). What does
  // not fit even then ends in an ellipsis: a one-line label cuts so itself, a wrapped one is held
  // to the lines its frame has room for.
  static void FitFont(UILabel& label, double size, double minimum);

  // Location, conditions, first and second detail.
  std::array<std::shared_ptr<UILabel>, 4> Captions;
  // The icon at the address into the view once it has come (nothing for a failed download).
  void LoadIcon(const std::shared_ptr<UIImageView>& view, const std::string& address);
};
