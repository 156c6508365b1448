#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/BackgroundRequest.h"
#include "foundation/NSDate.h"
#include "graphics/CGGeometry.h"
#include "system/DateTime.h"
#include "system/Decimal.h"
#include "ui/UIViewController.h"

class CLLocation;
class LoadingOverlay;
class SplitViewController;
class UIButton;
class UIDatePicker;
class UILabel;
class UITextField;
namespace fdn {
class XmlDocument;
}

// The growing-degree-day calculator: the degree days (base 50, upper cap 86, degrees Fahrenheit)
// from a planting date up to today out of the temperature history service, and that sum plus the
// coming forecast days, for a position typed in or picked on the map picker. A date panel slides
// up from the bottom to pick the planting date.
//
// Main thread only. Calculate reads the fields on the main thread and downloads the history and
// the forecast on a worker, one request after the other, under the shell's loading overlay; all
// of them together take at most the service time-out. A new calculation or leaving the screen
// cancels the one under way. A calculation that fails says why in an alert and leaves the result
// labels as they were; a forecast that is empty or lacks a figure shows the degree days since
// planting and says the forecast part is unavailable.
class GDDController : public UIViewController {
 public:
  static constexpr const char* ClassName = "GDDController";

  // The temperature history document, selected step by step from its root:
  //   <history><station lat=".." lon=".."><observations>
  //     <day date="2024-06-01"><temperature unit="F"><high>71.3</high><low>55.0</low>
  //     </temperature></day> ...
  //   </observations></station></history>
  // Its numbers are written in the invariant form.
  static constexpr std::string_view HistoryXPath = "/history";
  static constexpr std::string_view StationXPath = "station";
  static constexpr std::string_view ObservationsXPath = "observations";
  static constexpr std::string_view DayXPath = "day";
  // The day's date, "YYYY-MM-DD". A range's reply counts only its own days, each once.
  static constexpr std::string_view DayDateAttribute = "date";
  static constexpr std::string_view TemperatureXPath = "temperature";
  static constexpr std::string_view HighXPath = "high";
  static constexpr std::string_view LowXPath = "low";

  // Degree days: the daily mean of the high (capped) and the low (raised) above the base.
  static constexpr int BaseTemperature = 50;
  static constexpr int UpperCap = 86;
  static constexpr int RangeDays = 7;
  // The most a history reply may bring, counted as it arrives. A reply covers RangeDays days
  // (about 1 KB); this holds years of them, for a service that sends more than was asked.
  static constexpr std::size_t HistoryByteLimit = 4 * 1024 * 1024;
  // The most of a failure's cause the log takes: a cause quoting a reply's value is cut there.
  static constexpr std::size_t kMaxLoggedCause = 1024;

  // The first planting date offered: the latest April 15 that is not after today.
  static constexpr int InitialPlantingMonth = 4;
  static constexpr int InitialPlantingDay = 15;

  static constexpr const char* DoneCaption = "Done";
  static constexpr double PanelAnimationDuration = 0.25;

  // Alerts: {0} is filled as the comment says.
  static constexpr const char* AlertTitle = "Growing Degree Days";
  static constexpr const char* AlertButtonTitle = "OK";
  // Planting dates: {0} the earliest date taken (a year before today), {1} today, both in the
  // short form of the current locale. Only that year is asked for: each week is a request.
  static constexpr const char* PlantingDateUnreadableText =
      "The planting date could not be read. Enter a date from {0} to {1}, written like {1}.";
  static constexpr const char* PlantingDateTooEarlyText =
      "The planting date is more than a year ago. Enter a date from {0} to {1}.";
  static constexpr const char* PlantingDateAheadText =
      "The planting date is after today. Enter a date from {0} to {1}.";
  // Coordinates, in the current locale: {0} the least and {1} the greatest value taken, {2} an
  // example.
  static constexpr const char* LatitudeInvalidText =
      "The latitude must be a number from {0} to {1} degrees, written like {2}.";
  static constexpr const char* LongitudeInvalidText =
      "The longitude must be a number from {0} to {1} degrees, written like {2}.";
  static constexpr double LatitudeLimit = 90;
  static constexpr double LongitudeLimit = 180;
  // A coordinate the fields show: rounded to this many decimals (about 10 m), which fits the
  // field and reads back as what is sent.
  static constexpr int ShownDegreeDecimals = 4;
  // A download or a reply that failed; the exact cause goes to the log.
  static constexpr const char* HistoryFailedText =
      "The temperature history could not be loaded. Please check your connection and try again.";
  static constexpr const char* HistoryUnreadableText =
      "The temperature history could not be read. Please try again later.";
  static constexpr const char* ForecastFailedText =
      "The forecast could not be loaded. Please check your connection and try again.";
  static constexpr const char* ForecastUnreadableText =
      "The forecast could not be read. Please try again later.";
  // Causes for the log. {0} the node's selection.
  static constexpr const char* HistoryNodeMissingText =
      "The temperature history lacks its \"{0}\" node.";
  static constexpr const char* HistoryDateMissingText =
      "The temperature history holds a day without its date.";
  // {0} the text found.
  static constexpr const char* HistoryValueText =
      "The temperature history holds \"{0}\" where a temperature belongs.";
  static constexpr const char* ForecastValueText =
      "The forecast holds \"{0}\" where a temperature belongs.";
  static constexpr const char* ForecastFigureMissingText =
      "The forecast lacks a day's high or low, or holds one outside the temperatures a place can "
      "have.";
  // The forecast result when the forecast service sent nothing, no days or a day without one of
  // its figures: the degree days since planting are shown all the same.
  static constexpr const char* ForecastUnavailableText = "Forecast unavailable";

  GDDController();

  // Registers the class and its outlets with the storyboard registry under ClassName.
  static void Register();

  void Initialize(SplitViewController* shell);
  void viewWillAppear(bool animated) override;  // ViewWillAppear
  // Leaving the screen cancels the calculation under way.
  void viewWillDisappear(bool animated) override;
  // Drops the calculation under way and hides its overlay.
  void CancelCalculation();

  void OnMapButton();
  // Touch handler of CalculateButton.
  void Calculate();
  // One day's degree days.
  static sys::Decimal CalculateGdd(sys::Decimal high, sys::Decimal low);
  // The degree days of one downloaded history document, counting its days from start up to, not
  // including, end, each date once; throws sys::Exception with the text to show when it does
  // not hold what the selections above find or a day lacks its date.
  static sys::Decimal HistoryDocumentTotal(const fdn::XmlDocument& document, sys::DateTime start,
                                           sys::DateTime end);

  // The date panel.
  void BuildUi();
  void OnChangeDate();
  void OnDateDone();
  void AnimatePanel(CGPoint point);
  sys::DateTime GetPickedDate() const;
  // The picker's instant for a local date and time (the zone's offset on that date).
  static NSDate ToPickerDate(const sys::DateTime& local);

  // Degrees as the latitude and longitude fields show them: rounded to ShownDegreeDecimals, in
  // the person's format (their decimal separator, no grouping), so the calculation reads them
  // back.
  static std::string FormatDegrees(double degrees);

  // The keyboard closes; nothing else happens.
  bool OnLatitudeReturn(UITextField& field);
  bool OnLongitudeReturn(UITextField& field);
  bool OnPlantingDateReturn(UITextField& field);

  // The initial planting date for a day: the latest April 15 not after it.
  static sys::DateTime InitialPlantingDate(const sys::DateTime& today);
  // The earliest planting date taken: the same day a year before (28 February for 29 February).
  static sys::DateTime EarliestPlantingDate(const sys::DateTime& today);
  // "6/1/2024": the history service's date form, whatever the locale.
  static std::string RequestDate(const sys::DateTime& date);

  void ReleaseOutlets();

  std::shared_ptr<UIViewController> DatePanel;
  std::shared_ptr<UIDatePicker> DatePicker;
  SplitViewController* Shell = nullptr;
  std::shared_ptr<CLLocation> GddLocation;
  CGPoint PanelShownCenter{};
  CGPoint PanelHiddenCenter{};
  bool DatePanelShown = false;
  std::shared_ptr<fdn::BackgroundRequest> CalculationRequest;

  // Outlets.
  std::shared_ptr<UIButton> CalculateButton;
  std::shared_ptr<UIButton> ChangeDateBtn;
  std::shared_ptr<UILabel> ForecastValue;
  std::shared_ptr<UILabel> GDDValue;
  std::shared_ptr<UITextField> Latitude;
  std::shared_ptr<UITextField> Longitude;
  std::shared_ptr<UIButton> MapBtn;
  std::shared_ptr<UITextField> PlantingDate;

 private:
  // What the fields ask for: invariant degrees and the planting date.
  struct Query {
    std::string Latitude;
    std::string Longitude;
    sys::DateTime Planting;
  };
  struct Results {
    sys::Decimal Total;
    // None: the forecast part is unavailable.
    std::optional<sys::Decimal> Forecast;
  };
  using Cancel = std::shared_ptr<const fdn::CancelToken>;
  // One calculation's requests: the token that ends them, and when the calculation began. All of
  // them together take at most the service time-out, however slowly each reply comes, so the
  // person waits no longer for the week-by-week history than for one request.
  struct Requests {
    Cancel Token;
    std::chrono::steady_clock::time_point Started;
    // The next request's options: the reply's byte limit and what is left of the time-out;
    // throws fdn::HttpError (Kind::Timeout) once nothing is left.
    fdn::HttpOptions Options(std::size_t byteLimit) const;
  };
  // Main thread: the query of the fields; throws sys::Exception with the text to show.
  Query ReadQuery();
  // Any thread: the two sums; throws sys::Exception with the text to show for every failure.
  static Results Compute(const Query& query, const Requests& requests);
  // The body at the address the format makes of the values; a format, setting, time-out or
  // download that fails throws the text `failed`, its cause going to the log.
  static std::string Download(const char* failed, const std::string& format,
                              std::initializer_list<std::string_view> values, std::size_t byteLimit,
                              const Requests& requests);
  void ShowResults(const fdn::RequestOutcome<Results>& outcome);
  // The typed planting date, from a year before today up to today; throws sys::FormatException
  // with the text to show.
  sys::DateTime ReadPlantingDate() const;
  static sys::Decimal HistoryTotal(const std::string& latitude, const std::string& longitude,
                                   sys::DateTime planting, const Requests& requests);
  static std::optional<sys::Decimal> ForecastTotal(const std::string& latitude,
                                                   const std::string& longitude,
                                                   const Requests& requests);
  void ShowPickedDate();

  std::shared_ptr<LoadingOverlay> CalculationOverlay;
};
