/*
 * Adds up degree days from a planting date to today, with a forecast on top, for a position given
 * in degrees. Calculate checks the fields through ReadQuery and starts Compute as a background
 * request; Compute sums the history, then the forecast, and ShowResults fills the labels or shows
 * an alert. The background part works on copies and touches no view. CalculationRequest and
 * CalculationOverlay belong to the calculation in progress and are cleared together. Initialize
 * has to run before the screen appears, because it creates GddLocation and builds the date panel.
 */
#include "agronomy/GDDController.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <set>
#include <vector>

#include "foundation/HttpClient.h"
#include "foundation/Json.h"
#include "foundation/Xml.h"
#include "location/CLLocation.h"
#include "settings/Settings.h"
#include "shell/LoadingOverlay.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "system/Exceptions.h"
#include "ui/UIAlertView.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIDatePicker.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"
#include "ui/UITextField.h"
#include "weather/WeatherDataService.h"

namespace {

// The format is only known at run time, so fmt checks it when it is used and throws if it does not
// suit the argument.
std::string Fill(const char* format, std::string_view argument) {
  return fmt::format(fmt::runtime(format), argument);
}

// What went wrong with a download or a reply, for the log: a cause that quotes the reply is cut
// at kMaxLoggedCause bytes (at a character), as a reply of megabytes would fill the log.
void Log(std::string_view cause) {
  if (cause.size() > GDDController::kMaxLoggedCause) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character. With a limit of 10 and a three-byte
    // character at bytes 9 to 11, byte 10 is a continuation, so the cut moves back to 9 and drops
    // the whole character.
    std::size_t end = GDDController::kMaxLoggedCause;
    while (end > 0 && (static_cast<unsigned char>(cause[end]) & 0xC0) == 0x80) --end;
    std::cerr << "fieldapp: degree days: " << cause.substr(0, end) << "...\n";
    return;
  }
  std::cerr << "fieldapp: degree days: " << cause << '\n';
}

// A download or a reply that failed: its exact cause goes to standard error, the customer is
// told `text`.
[[noreturn]] void Fail(const char* text, const std::string& cause) {
  Log(cause);
  throw sys::FormatException(text);
}

// The first node the selection finds, else the failure the user is told of.
fdn::XmlNode Select(const fdn::XmlNode& node, std::string_view xpath) {
  auto found = node.SelectSingleNode(xpath);
  if (!found)
    Fail(GDDController::HistoryUnreadableText, Fill(GDDController::HistoryNodeMissingText, xpath));
  return *found;
}

// A history figure: the service writes invariant numbers, whatever the device's locale. One
// outside the temperatures the weather feeds can mean is as unreadable as no number.
sys::Decimal HistoryTemperature(const fdn::XmlNode& node) {
  const std::string text = node.Text();
  sys::Decimal value;
  if (!sys::Decimal::TryParse(text, value) || !WeatherDataService::IsTemperature(value.ToDouble()))
    Fail(GDDController::HistoryUnreadableText, Fill(GDDController::HistoryValueText, text));
  return value;
}

// A forecast figure: the data service keeps the invariant text of a temperature in range and
// leaves out any other. Nothing when it was left out.
std::optional<sys::Decimal> ForecastTemperature(const std::optional<std::string>& text) {
  sys::Decimal value;
  if (!text) return std::nullopt;
  if (!sys::Decimal::TryParse(*text, value))
    Fail(GDDController::ForecastUnreadableText, Fill(GDDController::ForecastValueText, *text));
  return value;
}

// A field's degrees as the person types them (their locale's decimal separator, no grouping, so
// "41.5868" under de_DE is refused rather than read as 415868), checked against the range before
// anything is sent, and written for the services in the invariant form.
std::string RequestDegrees(const std::string& text, double limit, double example,
                           const char* invalid) {
  double degrees = 0;
  // Both limits are themselves accepted. The message receives the lowest value, the highest value
  // and an example, in that order and in the user's locale, so that what it shows can be typed
  // back.
  if (!sys::Culture::TryParseDoubleWithoutGrouping(text, degrees) || degrees < -limit ||
      degrees > limit)
    throw sys::FormatException(
        fmt::format(fmt::runtime(invalid), sys::Culture::FormatDouble(-limit),
                    sys::Culture::FormatDouble(limit), sys::Culture::FormatDouble(example)));
  return sys::Culture::InvariantFormatDouble(degrees);
}

// A day node's date ("2024-06-01"), or nothing when it has none that reads.
std::optional<sys::DateTime> DayDate(const fdn::XmlNode& day) {
  const auto text = day.Attribute(GDDController::DayDateAttribute);
  int year = 0, month = 0, date = 0;
  if (!text || text->size() != 10 || (*text)[4] != '-' || (*text)[7] != '-') return std::nullopt;
  auto read = [&](std::size_t at, std::size_t length, int& value) {
    const char* first = text->data() + at;
    const auto result = std::from_chars(first, first + length, value);
    // The whole part must be consumed, so "6-" is no month. A leading minus does parse, and the
    // range checks below turn it away.
    return result.ec == std::errc() && result.ptr == first + length;
  };
  if (!read(0, 4, year) || !read(5, 2, month) || !read(8, 2, date)) return std::nullopt;
  // The month is checked before DaysInMonth is asked about it. "2023-02-29" ends here, as that
  // February has 28 days.
  if (year < 1 || month < 1 || month > 12 || date < 1 ||
      date > sys::DateTime::DaysInMonth(year, month))
    return std::nullopt;
  return sys::DateTime(year, month, date);
}

int WholeDays(sys::DateTime from, sys::DateTime to) {
  return (to - from).Days();
}

}  // namespace

// The panel and its picker are made in code and are not outlets. They get their frames in BuildUi,
// which needs the size of the screen's view.
GDDController::GDDController()
    : DatePanel(std::make_shared<UIViewController>()),
      DatePicker(std::make_shared<UIDatePicker>()) {}

void GDDController::Register() {
  using C = GDDController;
  ui::RegisterViewController<C>(
      ClassName,
      {ui::Outlet("CalculateButton", &C::CalculateButton),
       ui::Outlet("ChangeDateBtn", &C::ChangeDateBtn),
       ui::Outlet("ForecastValue", &C::ForecastValue), ui::Outlet("GDDValue", &C::GDDValue),
       ui::Outlet("Latitude", &C::Latitude), ui::Outlet("Longitude", &C::Longitude),
       ui::Outlet("MapBtn", &C::MapBtn), ui::Outlet("PlantingDate", &C::PlantingDate)});
}

void GDDController::Initialize(SplitViewController* shell) {
  Shell = shell;
  // The controls keep these handlers and the controller keeps the controls, so a strong pointer
  // would form a cycle and neither would be freed. shared_from_this also requires that a
  // shared_ptr already owns the controller, which rules out doing this in the constructor.
  std::weak_ptr<GDDController> weak = std::static_pointer_cast<GDDController>(shared_from_this());
  auto action = [weak](void (GDDController::*method)()) {
    return [weak, method] {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  auto onReturn = [weak](bool (GDDController::*method)(UITextField&)) {
    return [weak, method](UITextField& field) {
      auto self = weak.lock();
      return self ? ((*self).*method)(field) : true;
    };
  };
  if (CalculateButton)
    CalculateButton->addTarget(action(&GDDController::Calculate), UIControlEventTouchUpInside);
  if (ChangeDateBtn)
    ChangeDateBtn->addTarget(action(&GDDController::OnChangeDate), UIControlEventTouchUpInside);
  if (MapBtn) MapBtn->addTarget(action(&GDDController::OnMapButton), UIControlEventTouchUpInside);
  if (Latitude) Latitude->addShouldReturn(onReturn(&GDDController::OnLatitudeReturn));
  if (Longitude) Longitude->addShouldReturn(onReturn(&GDDController::OnLongitudeReturn));
  if (PlantingDate) PlantingDate->addShouldReturn(onReturn(&GDDController::OnPlantingDateReturn));

  GddLocation = std::make_shared<CLLocation>(Settings::FallbackCoordinate());
  // The field is filled before BuildUi runs, because BuildUi reads this text to set the picker's
  // starting day.
  if (PlantingDate)
    PlantingDate->setText(
        sys::Culture::FormatShortDate(InitialPlantingDate(sys::DateTime::Today())));
  BuildUi();
}

// Both fields are rewritten from GddLocation at each appearance, so degrees typed earlier do not
// survive leaving the screen and coming back.
void GDDController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  const auto coordinate = GddLocation->coordinate();
  if (Latitude) Latitude->setText(FormatDegrees(coordinate.latitude));
  if (Longitude) Longitude->setText(FormatDegrees(coordinate.longitude));
}

std::string GDDController::FormatDegrees(double degrees) {
  // Scaling, rounding and scaling back limits the decimals. With four decimals, 41.58678 becomes
  // 415867.8, rounds to 415868 and is shown as 41.5868.
  const double scale = std::pow(10.0, ShownDegreeDecimals);
  // Adding zero turns a rounded -0 into 0.
  return sys::Culture::FormatDouble(std::round(degrees * scale) / scale + 0.0);
}

void GDDController::OnMapButton() {
  if (Shell)
    Shell->PushScreen(Shell->ScreenController(SplitViewController::ScreenIndex::GduMap), true);
}

// The high is capped and the low is raised to the base before averaging. If the base were 50 and
// the cap 86, a day of 90 and 44 would give (86 + 50) / 2 - 50 = 18. The high is not raised, so a
// day of 40 and 30 would give (40 + 50) / 2 - 50 = -5, which counts as 0.
sys::Decimal GDDController::CalculateGdd(sys::Decimal high, sys::Decimal low) {
  const sys::Decimal h = high > UpperCap ? sys::Decimal(UpperCap) : high;
  const sys::Decimal l = low < BaseTemperature ? sys::Decimal(BaseTemperature) : low;
  const sys::Decimal d = (h + l) / 2 - BaseTemperature;
  return d < 0 ? sys::Decimal(0) : d;
}

void GDDController::Calculate() {
  Query query;
  try {
    // The fields are read here, before the background work starts, so that work needs no view.
    // Input that is refused ends the method before CancelCalculation, and a calculation already
    // running goes on.
    query = ReadQuery();
  } catch (const sys::Exception& e) {
    UIAlertView::initWithTitle(AlertTitle, e.what(), {}, AlertButtonTitle)->show();
    return;
  }
  // The earlier calculation is cancelled before its request and overlay are replaced; otherwise
  // its results could arrive after the new ones and overwrite them.
  CancelCalculation();
  if (Shell) CalculationOverlay = LoadingOverlay::ShowOver(*Shell);
  std::weak_ptr<GDDController> weak = std::static_pointer_cast<GDDController>(shared_from_this());
  // Taken once for the whole calculation: every download counts its remaining time from this
  // moment. A steady clock is not moved by changes to the device's time.
  const auto started = std::chrono::steady_clock::now();
  // The work captures only values, and the completion holds a weak pointer, so a pending request
  // does not keep a closed screen alive.
  CalculationRequest = fdn::BackgroundRequest::Start<Results>(
      [query, started](const Cancel& cancel) {
        return Compute(query, {cancel, started});
      },
      [weak](fdn::RequestOutcome<Results> outcome) {
        if (auto self = weak.lock()) self->ShowResults(outcome);
      });
}

// The overlay lies over the shell and not over this screen alone, so it has to be taken down when
// the screen goes, along with the request it stands for.
void GDDController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  CancelCalculation();
}

void GDDController::CancelCalculation() {
  fdn::BackgroundRequest::CancelAndReset(CalculationRequest);
  if (Shell) LoadingOverlay::HideShown(*Shell, CalculationOverlay);
  CalculationOverlay.reset();
}

// The request has finished, so its handle is dropped without cancelling. The overlay goes before
// any alert is shown. After a failure the labels keep the figures of the previous calculation.
void GDDController::ShowResults(const fdn::RequestOutcome<Results>& outcome) {
  CalculationRequest.reset();
  if (Shell) LoadingOverlay::HideShown(*Shell, CalculationOverlay);
  CalculationOverlay.reset();
  if (!outcome.Value) {
    UIAlertView::initWithTitle(AlertTitle, outcome.Error, {}, AlertButtonTitle)->show();
    return;
  }
  const Results& results = *outcome.Value;
  if (GDDValue) GDDValue->setText(sys::Culture::FormatDecimal(sys::Decimal::Round(results.Total)));
  if (!ForecastValue) return;
  if (!results.Forecast) return ForecastValue->setText(ForecastUnavailableText);
  // The sum is rounded once, at the end. A history of 10.4 and a forecast of 5.4 show as 10 and
  // 16; adding rounded parts would give 15.
  ForecastValue->setText(
      sys::Culture::FormatDecimal(sys::Decimal::Round(*results.Forecast + results.Total)));
}

// Collects the input for one calculation and throws a FormatException with the user's message at
// the first field that is refused: date, then latitude, then longitude. An emptied degree field is
// first refilled from GddLocation, so clearing it means going back to that position.
GDDController::Query GDDController::ReadQuery() {
  const auto coordinate = GddLocation->coordinate();
  if (Latitude && Latitude->text().empty()) Latitude->setText(FormatDegrees(coordinate.latitude));
  if (Longitude && Longitude->text().empty())
    Longitude->setText(FormatDegrees(coordinate.longitude));

  const sys::DateTime planting = ReadPlantingDate();
  const auto example = Settings::FallbackCoordinate();
  const std::string latitude = RequestDegrees(Latitude ? Latitude->text() : "", LatitudeLimit,
                                              example.latitude, LatitudeInvalidText);
  const std::string longitude = RequestDegrees(Longitude ? Longitude->text() : "", LongitudeLimit,
                                               example.longitude, LongitudeInvalidText);
  return {latitude, longitude, planting};
}

// The two totals are fetched one after the other within the same time allowance. An exception from
// either fails the whole calculation, while a forecast that returns nothing leaves the history
// total usable.
GDDController::Results GDDController::Compute(const Query& query, const Requests& requests) {
  Results results;
  results.Total = HistoryTotal(query.Latitude, query.Longitude, query.Planting, requests);
  results.Forecast = ForecastTotal(query.Latitude, query.Longitude, requests);
  return results;
}

fdn::HttpOptions GDDController::Requests::Options(std::size_t byteLimit) const {
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - Started;
  // The timeout covers the calculation as a whole and not each request. With 30 seconds allowed
  // and 12.5 spent, the next download gets 17.5. Once nothing is left, no request is started and
  // the timeout is reported directly.
  const double left = Settings::ServiceTimeoutSeconds() - spent.count();
  if (!(left > 0))
    throw fdn::HttpError(fdn::HttpError::Kind::Timeout, fdn::HttpError::kTimeoutMessage);
  return WeatherDataService::RequestOptions(byteLimit, Token, left);
}

// Turns an exception from the request into the caller's message for the user and logs the cause.
// Fail does not return, so the catch block needs no return value.
std::string GDDController::Download(const char* failed, const std::string& format,
                                    std::initializer_list<std::string_view> values,
                                    std::size_t byteLimit, const Requests& requests) {
  try {
    return fdn::HttpClient::GetString(Settings::FillAddress(format, values),
                                      requests.Options(byteLimit));
  } catch (const sys::Exception& e) {
    Fail(failed, e.what());
  }
}

sys::DateTime GDDController::ReadPlantingDate() const {
  const sys::DateTime today = sys::DateTime::Today();
  const sys::DateTime earliest = EarliestPlantingDate(today);
  // Either limit may be named by any of the three texts, so both dates are passed each time; fmt
  // ignores arguments that a format does not use.
  auto failure = [&](const char* text) {
    return sys::FormatException(fmt::format(fmt::runtime(text),
                                            sys::Culture::FormatShortDate(earliest),
                                            sys::Culture::FormatShortDate(today)));
  };
  sys::DateTime planting;
  try {
    planting = sys::Culture::ParseShortDate(PlantingDate ? PlantingDate->text() : "");
  } catch (const sys::FormatException&) {
    throw failure(PlantingDateUnreadableText);
  }
  // Both ends are allowed: a date exactly at the earliest limit passes, and so does today.
  if (planting < earliest) throw failure(PlantingDateTooEarlyText);
  if (planting > today) throw failure(PlantingDateAheadText);
  return planting;
}

// Consecutive seven-day ranges from the planting date, each beginning on the previous one's end
// date; the last ends today.
sys::Decimal GDDController::HistoryTotal(const std::string& latitude, const std::string& longitude,
                                         sys::DateTime planting, const Requests& requests) {
  const std::string format = Settings::TemperatureHistoryAddressFormat();
  // Read once, so that the loop has a fixed end even if midnight passes during the downloads.
  const sys::DateTime today = sys::DateTime::Today();
  sys::Decimal total;
  for (sys::DateTime start = planting;;) {
    // From a planting date 20 days ago the ranges cover 7, 7 and 6 days. With exactly 7 days left,
    // AddDays lands on today and the loop ends there. A planting date of today gives one empty
    // range and a history of 0.
    const sys::DateTime end =
        WholeDays(start, today) < RangeDays ? today : start.AddDays(RangeDays);
    const std::string text = Download(HistoryFailedText, format,
                                      {latitude, longitude, RequestDate(start), RequestDate(end)},
                                      HistoryByteLimit, requests);
    // A reply that came but is no XML document is the service's fault, not the connection's.
    std::optional<fdn::XmlDocument> document;
    try {
      document = fdn::XmlDocument::Parse(text);
    } catch (const sys::Exception& e) {
      Fail(HistoryUnreadableText, e.what());
    }
    total += HistoryDocumentTotal(*document, start, end);
    if (end == today) break;
    start = end;
  }
  return total;
}

// Sums one reply over the days from start up to but not including end. Because end is left out,
// the next range can begin on that date without counting it twice, and today is not part of the
// history.
sys::Decimal GDDController::HistoryDocumentTotal(const fdn::XmlDocument& document,
                                                 sys::DateTime start, sys::DateTime end) {
  const auto history = document.SelectSingleNode(HistoryXPath);
  if (!history) Fail(HistoryUnreadableText, Fill(HistoryNodeMissingText, HistoryXPath));
  const auto observations = Select(Select(*history, StationXPath), ObservationsXPath);
  sys::Decimal total;
  // A reply may hold more than was asked: only the range's days count, each once.
  std::set<sys::DateTime> counted;
  for (const auto& day : observations.SelectNodes(DayXPath)) {
    const auto date = DayDate(day);
    if (!date) Fail(HistoryUnreadableText, HistoryDateMissingText);
    // A day is entered in the set only once it is known to lie in the range, and the first entry
    // for a date wins. Skipped days never have their temperatures read, so unreadable figures
    // outside the range do no harm, whereas a day without a readable date fails the whole reply.
    if (*date < start || !(*date < end) || !counted.insert(*date).second) continue;
    const auto temperature = Select(day, TemperatureXPath);
    const sys::Decimal low = HistoryTemperature(Select(temperature, LowXPath));
    const sys::Decimal high = HistoryTemperature(Select(temperature, HighXPath));
    total += CalculateGdd(high, low);
  }
  return total;
}

std::optional<sys::Decimal> GDDController::ForecastTotal(const std::string& latitude,
                                                         const std::string& longitude,
                                                         const Requests& requests) {
  const std::string text =
      Download(ForecastFailedText, Settings::PositionForecastAddressFormat(), {latitude, longitude},
               WeatherDataService::ForecastByteLimit, requests);
  // An empty reply counts as having no forecast and not as an error, so it is caught before the
  // parser sees it.
  if (text.empty()) return std::nullopt;
  std::vector<ForecastDayRecord> days;
  try {
    days = WeatherDataService::ParseForecast(text);
  } catch (const sys::Exception& e) {
    Fail(ForecastUnreadableText, e.what());
  }
  // A document without its days, or a day without one of its figures, gives no sum to add:
  // the history's stands alone.
  if (days.empty()) return std::nullopt;
  sys::Decimal forecast;
  for (const auto& day : days) {
    const auto high = ForecastTemperature(day.High);
    const auto low = ForecastTemperature(day.Low);
    if (!high || !low) {
      Log(ForecastFigureMissingText);
      return std::nullopt;
    }
    // Forecast days go through the same cap and base as history days, which is what lets
    // ShowResults add the two totals.
    forecast += CalculateGdd(*high, *low);
  }
  return forecast;
}

// ---- Date panel --------------------------------------------------------------------------------

void GDDController::BuildUi() {
  // The panel covers roughly the lower 60 percent of the view. For a height of 1000 its top is at
  // 400 and its centre at 700; the hidden centre is 600 lower, at 1300, which puts the top at
  // 1000, just below the visible area.
  const double v = view()->frame().Height();
  const double s = UIScreen::mainScreen().bounds().Width();
  const double panelHeight = static_cast<double>(0.6f) * v;
  auto panel = DatePanel->view();
  panel->setFrame(CGRectMake(0, static_cast<double>(0.4f) * v, s, panelHeight));
  panel->setBackgroundColor(UIColor::colorWithRed(0.95, 0.95, 0.95, 1));
  // The shown centre has to be read after the frame is set, as both resting places of the panel
  // derive from it.
  PanelShownCenter = panel->center();
  PanelHiddenCenter = CGPointMake(PanelShownCenter.x, PanelShownCenter.y + panel->frame().Height());

  // Starting 5 points down leaves a strip of the panel's grey visible as an edge above the white
  // area.
  auto inner = std::make_shared<UIView>(CGRectMake(0, 5, s, panelHeight));
  inner->setBackgroundColor(UIColor::whiteColor());
  panel->addSubview(inner);

  auto done = UIButton::buttonWithType(1);
  done->setBackgroundColor(UIColor::whiteColor());
  done->setTitle(std::string(DoneCaption), UIControlStateNormal);
  done->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  done->setFrame(CGRectMake(s - 100, 0, 100, 44));
  std::weak_ptr<GDDController> weak = std::static_pointer_cast<GDDController>(shared_from_this());
  done->addTarget(
      [weak] {
        if (auto self = weak.lock()) self->OnDateDone();
      },
      UIControlEventTouchUpInside);
  inner->addSubview(done);

  DatePicker->setFrame(CGRectMake(0, 50, s, inner->frame().Height() / 2));
  DatePicker->setDatePickerMode(1);
  if (PlantingDate) {
    try {
      DatePicker->setDate(ToPickerDate(sys::Culture::ParseShortDate(PlantingDate->text())), false);
    } catch (const sys::FormatException&) {
      // The picker keeps today; the field says what the user typed.
    }
  }
  inner->addSubview(DatePicker);

  view()->addSubview(panel);
  view()->bringSubviewToFront(panel);
  // The panel was added at its shown place, so it is moved out of sight here, and the flag is set
  // to match for the first tap on the change button.
  AnimatePanel(PanelHiddenCenter);
  DatePanelShown = false;
}

// UIKit animates only what changes between beginAnimations and commitAnimations, and the settings
// apply to changes made after them, so setCenter has to stay last before the commit.
// DatePanelShown is left to the callers, which must update it with each move.
void GDDController::AnimatePanel(CGPoint point) {
  UIView::beginAnimations(SplitViewController::PanelAnimationId, nullptr);
  UIView::setAnimationDuration(PanelAnimationDuration);
  UIView::setAnimationCurve(0);
  UIView::setAnimationRepeatCount(0);
  UIView::setAnimationDelegate(this);
  DatePanel->view()->setCenter(point);
  UIView::commitAnimations();
}

// Works as a toggle. Closing the panel this way also takes over the picked date, just as
// OnDateDone does.
void GDDController::OnChangeDate() {
  if (!DatePanelShown) {
    AnimatePanel(PanelShownCenter);
    DatePanelShown = true;
    return;
  }
  AnimatePanel(PanelHiddenCenter);
  DatePanelShown = false;
  ShowPickedDate();
}

void GDDController::OnDateDone() {
  AnimatePanel(PanelHiddenCenter);
  DatePanelShown = false;
  ShowPickedDate();
}

// The picked day replaces whatever the field holds, written in the short date form that
// ReadPlantingDate later parses.
void GDDController::ShowPickedDate() {
  if (PlantingDate) PlantingDate->setText(sys::Culture::FormatShortDate(GetPickedDate()));
}

// The picker holds instants; the field local dates. Each date converts with the zone's offset on
// that date, so a day picked in summer time stays that day.
NSDate GDDController::ToPickerDate(const sys::DateTime& local) {
  // Midnight on 1 June in a zone five hours behind UTC becomes 05:00 UTC on 1 June, and
  // GetPickedDate turns it back into midnight on 1 June. The interval is measured from a
  // default-constructed NSDate, which therefore has to be the reference date.
  const sys::DateTime utc =
      sys::DateTime::FromTicks(local.Ticks(), sys::DateTimeKind::Local).ToUniversalTime();
  return NSDate::dateWithTimeIntervalSinceReferenceDate(
      (utc - NSDate().utcDateTime()).TotalSeconds());
}

// The reverse of ToPickerDate. The result carries no zone, like the dates parsed from the field,
// and may still hold a time of day, which the short date form leaves out.
sys::DateTime GDDController::GetPickedDate() const {
  const sys::DateTime utc = DatePicker->date().utcDateTime();
  return sys::DateTime::FromTicks(utc.ToLocalTime().Ticks(), sys::DateTimeKind::Unspecified);
}

// The return key only puts the keyboard away, here and in the two methods below. The text is not
// checked until Calculate calls ReadQuery.
bool GDDController::OnLatitudeReturn(UITextField& field) {
  field.resignFirstResponder();
  return true;
}

bool GDDController::OnLongitudeReturn(UITextField& field) {
  field.resignFirstResponder();
  return true;
}

bool GDDController::OnPlantingDateReturn(UITextField& field) {
  field.resignFirstResponder();
  return true;
}

// Gives the latest default planting day that is not in the future. If that day were 1 May, 3 March
// 2024 would give 1 May 2023, and 1 May 2024 would give itself. The result is always less than a
// year back, so ReadPlantingDate accepts it on the same day.
sys::DateTime GDDController::InitialPlantingDate(const sys::DateTime& today) {
  const sys::DateTime thisYear(today.Year(), InitialPlantingMonth, InitialPlantingDay);
  if (thisYear <= today.Date()) return thisYear;
  return sys::DateTime(today.Year() - 1, InitialPlantingMonth, InitialPlantingDay);
}

sys::DateTime GDDController::EarliestPlantingDate(const sys::DateTime& today) {
  const int year = today.Year() - 1;
  // The day is limited to the length of that month a year earlier: 29 February 2024 gives 28
  // February 2023, where the unadjusted day would not exist.
  return sys::DateTime(year, today.Month(),
                       std::min(today.Day(), sys::DateTime::DaysInMonth(year, today.Month())));
}

// Month and day are written without leading zeros and independently of the device's locale, so 1
// June 2024 is sent as "6/1/2024".
std::string GDDController::RequestDate(const sys::DateTime& date) {
  return fmt::format("{}/{}/{:04}", date.Month(), date.Day(), date.Year());
}

// The other methods test an outlet before using it, so they can still run after this. The panel
// and picker are no outlets and stay.
void GDDController::ReleaseOutlets() {
  CalculateButton.reset();
  ChangeDateBtn.reset();
  ForecastValue.reset();
  GDDValue.reset();
  Latitude.reset();
  Longitude.reset();
  MapBtn.reset();
  PlantingDate.reset();
}
