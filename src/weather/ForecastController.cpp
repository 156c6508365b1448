#include "weather/ForecastController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "data/LocationLoader.h"
#include "graphics/TextRenderer.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "system/Regex.h"
#include "ui/NSString.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "weather/WeatherDataService.h"
#include "weather/WeatherMapController.h"

namespace {

const UIColor kPanelGrey = UIColor::colorWithRed(0.95, 0.95, 0.95, 1);
constexpr std::array<std::string_view, 4> kCaptions = {
    ForecastController::LocationCaption, ForecastController::ConditionsCaption,
    ForecastController::Detail1Caption, ForecastController::Detail2Caption};

std::shared_ptr<UILabel> MakeLabel(const CGRect& frame, double fontSize,
                                   std::optional<std::string_view> text = std::nullopt) {
  auto label = std::make_shared<UILabel>(frame);
  label->setFont(UIFont::systemFontOfSize(fontSize));
  if (text) label->setText(std::string(*text));
  return label;
}

void Place(UILabel& label, const CGRect& frame, double fontSize) {
  label.setFrame(frame);
  label.setFont(UIFont::systemFontOfSize(fontSize));
}

double Bottom(const UIView& view) {
  return view.frame().origin.y + view.frame().size.height;
}

// The byte offset in UTF-8 text of a position counted in UTF-16 units (the text's length when
// the position lies beyond it).
std::size_t ByteOffsetOfUnit(std::string_view text, int unit) {
  int units = 0;
  std::size_t i = 0;
  while (i < text.size() && units < unit) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    units += c >= 0xF0 ? 2 : 1;
    i += length;
  }
  return std::min(i, text.size());
}

// Where the character ending at the byte offset starts.
std::size_t PreviousCharacter(std::string_view text, std::size_t offset) {
  std::size_t i = offset;
  while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i;
  return i > 0 ? i - 1 : 0;
}

}  // namespace

ForecastController::forcastDay::forcastDay()
    : HighLabel(std::make_shared<UILabel>()),
      LowLabel(std::make_shared<UILabel>()),
      IconView(std::make_shared<UIImageView>()),
      DayLabel(std::make_shared<UILabel>()) {}

ForecastController::ForecastController()
    : CloseButton(std::make_shared<UIButton>()),
      ConditionImage(std::make_shared<UIImageView>()),
      Detail2Label(std::make_shared<UILabel>()),
      TemperatureLabel(std::make_shared<UILabel>()),
      Detail1Label(std::make_shared<UILabel>()),
      LocationLabel(std::make_shared<UILabel>()) {
  for (std::size_t i = 0; i < DayCount; ++i) DayViews.push_back(std::make_shared<forcastDay>());
}

void ForecastController::viewDidLoad() {
  BuildLayout();
}

void ForecastController::BuildLayout() {
  auto panel = view();
  for (std::size_t i = 0; i < Captions.size(); ++i) Captions[i] = MakeLabel({}, 14, kCaptions[i]);
  DescriptionLabel = MakeLabel({}, 14, "");
  Detail2Label->setNumberOfLines(0);
  Detail2Label->setLineBreakMode(NSLineBreakMode::CharWrapping);
  // An address breaks between its words, so that the city and state stay whole.
  LocationLabel->setNumberOfLines(0);
  LocationLabel->setLineBreakMode(NSLineBreakMode::WordWrapping);

  for (const std::shared_ptr<UIView>& v : std::initializer_list<std::shared_ptr<UIView>>{
           Captions[0], Captions[1], DescriptionLabel, Captions[2], Captions[3], ConditionImage,
           LocationLabel, Detail1Label, Detail2Label, TemperatureLabel})
    panel->addSubview(v);

  for (std::size_t i = 0; i < DayViews.size(); ++i) {
    auto& day = *DayViews[i];
    day.setBackgroundColor(i % 2 == 1 ? UIColor::whiteColor() : kPanelGrey);
    day.IconView->setImage(UIImage::imageWithContentsOfFile(std::string(PlaceholderImage)));
    day.HighCaption = MakeLabel({}, 14, HighCaption);
    day.LowCaption = MakeLabel({}, 14, LowCaption);
    day.HighLabel->setText(std::string(HighPlaceholder));
    day.LowLabel->setText(std::string(LowPlaceholder));
    for (const std::shared_ptr<UIView>& v : std::initializer_list<std::shared_ptr<UIView>>{
             day.HighCaption, day.LowCaption, day.DayLabel, day.HighLabel, day.LowLabel,
             day.IconView})
      day.addSubview(v);
    panel->addSubview(DayViews[i]);
  }

  CloseButton->setTitle(std::string(CloseTitle), UIControlStateNormal);
  CloseButton->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  CloseButton->setBackgroundColor(kPanelGrey);
  // The shell outlives its screens and their panels.
  CloseButton->addTarget(
      [this] {
        if (!Shell) return;
        if (auto weather =
                Shell->Screen<WeatherMapController>(SplitViewController::ScreenIndex::WeatherMap))
          weather->OnForecastClose();
      },
      UIControlEventTouchUpInside);
  panel->addSubview(CloseButton);
  LayOut();
}

void ForecastController::LayOut() {
  const double W = view()->frame().size.width;
  const double H = view()->frame().size.height;

  Place(*Captions[0], {5, 50, W, 20}, 14);
  // The factors are single-precision constants, as the strip was first laid out with.
  const double top = H * static_cast<double>(0.55f);
  const double height = H * static_cast<double>(0.45f);
  // The lines that name the place and the station keep inside the panel, so that what does not
  // fit is shrunk, not hidden past its edge.
  const double detailWidth = std::max(0.0, W - 2 * DetailMargin);
  // On a short panel the temperature row gives up height first, so that the station line keeps
  // two lines at its smallest size above the strip and a long address its second line; its font
  // shrinks with it. Only what is left below its smallest size comes off the address's row.
  const double locationTop = Bottom(*Captions[0]);
  const double conditionsCaption = 20;
  const double belowRow = 15 + 20 + 15;  // the two details' captions and the first detail
  const double smallestLine =
      gfx::MeasureText("X", UIFont::systemFontOfSize(MinimumDetailFontSize)->Spec()).height;
  const double shared = std::max(
      0.0, std::floor(top - locationTop - conditionsCaption - belowRow - 2 * smallestLine));
  const double location = std::min(WantedLocationHeight(detailWidth),
                                   std::max(LocationRowHeight, shared - std::ceil(smallestLine)));
  Place(*LocationLabel, {DetailMargin, locationTop, detailWidth, location}, DetailFontSize);
  Place(*Captions[1], {5, Bottom(*LocationLabel), W / 2, conditionsCaption}, 14);
  Place(*DescriptionLabel, {W / 2, Bottom(*LocationLabel), W / 2, 20}, 14);
  const double rowTop = Bottom(*Captions[1]);
  const double row = std::min(H / 7, std::max(0.0, shared - location));
  double temperatureSize = TemperatureFontSize;
  while (temperatureSize > MinimumDetailFontSize &&
         gfx::MeasureText("X", UIFont::systemFontOfSize(temperatureSize)->Spec()).height > row)
    --temperatureSize;
  Place(*TemperatureLabel, {5, rowTop, W, row}, temperatureSize);
  ConditionImage->setFrame({W / 2, rowTop, row, row});
  Place(*Captions[2], {5, Bottom(*ConditionImage), W, 15}, 14);
  Place(*Detail1Label, {10, Bottom(*Captions[2]), W, 20}, 20);
  Place(*Captions[3], {5, Bottom(*Detail1Label), W, 15}, 14);
  // The strip lies over the panel's lower part, in front: the station line has the room above
  // it (on a phone less than the 60 points it would take).
  const double stationTop = Bottom(*Captions[3]);
  Place(*Detail2Label,
        {DetailMargin, stationTop, detailWidth, std::clamp(top - stationTop, 0.0, 60.0)},
        DetailFontSize);
  FitFont(*LocationLabel, DetailFontSize, MinimumDetailFontSize);
  FitFont(*Detail2Label, DetailFontSize, MinimumDetailFontSize);
  for (std::size_t i = 0; i < DayViews.size(); ++i) {
    auto& day = *DayViews[i];
    day.setFrame({static_cast<double>(i) * W / 6, top, W / 6, height});
    const double w = day.frame().size.width;
    Place(*day.DayLabel, {0, 0, w, 20}, 14);
    // The icon gives up height first, so that both temperature rows stay inside the day.
    const double icon = std::max(0.0, std::min(w, height - StripRowsHeight));
    day.IconView->setFrame({0, 20, w, icon});
    Place(*day.HighCaption, {0, Bottom(*day.IconView), w, 20}, 14);
    Place(*day.HighLabel, {0, Bottom(*day.HighCaption), w, 30}, ValueFontSize);
    Place(*day.LowCaption, {0, Bottom(*day.HighLabel), w, 20}, 14);
    Place(*day.LowLabel, {0, Bottom(*day.LowCaption), w, 30}, ValueFontSize);
    FitFont(*day.HighLabel, ValueFontSize, MinimumValueFontSize);
    FitFont(*day.LowLabel, ValueFontSize, MinimumValueFontSize);
  }
  CloseButton->setFrame({0, 0, W, 50});
}

double ForecastController::WantedLocationHeight(double width) const {
  gfx::TextOptions wrapping;
  wrapping.wrap = gfx::TextWrap::Word;
  wrapping.width = std::max(width, 1.0);
  const auto font = UIFont::systemFontOfSize(DetailFontSize)->Spec();
  const double wanted = gfx::MeasureText(LocationLabel->text(), font, wrapping).height;
  const double most =
      std::ceil(static_cast<double>(LocationLines) * gfx::MeasureText("X", font).height);
  return std::max(LocationRowHeight, std::min(std::ceil(wanted), most));
}

void ForecastController::FitFont(UILabel& label, double size, double minimum) {
  const CGSize room = label.frame().size;
  const bool wrapped = label.numberOfLines() != 1 ||
                       label.lineBreakMode() == NSLineBreakMode::WordWrapping ||
                       label.lineBreakMode() == NSLineBreakMode::CharWrapping;
  if (!wrapped) {
    label.setFont(UIFont::systemFontOfSize(
        NSString(label.text())
            .fontSizeToFitWidth(UIFont::systemFontOfSize(size), room.width, minimum)));
    return;
  }
  gfx::TextOptions wrapping;
  wrapping.wrap = label.lineBreakMode() == NSLineBreakMode::CharWrapping ? gfx::TextWrap::Char
                                                                         : gfx::TextWrap::Word;
  wrapping.width = std::max(room.width, 1.0);
  auto fits = [&](double points) {
    return gfx::MeasureText(label.text(), UIFont::systemFontOfSize(points)->Spec(), wrapping)
               .height <= room.height;
  };
  while (size > minimum && !fits(size)) --size;
  size = std::max(size, minimum);
  label.setFont(UIFont::systemFontOfSize(size));
  // Even the smallest size does not hold the text: as many whole lines as the frame has room
  // for, the last one ending in an ellipsis.
  const double line = gfx::MeasureText("X", UIFont::systemFontOfSize(size)->Spec()).height;
  label.setNumberOfLines(fits(size) ? 0 : std::max(1L, static_cast<long>(room.height / line)));
}

void ForecastController::UpdateForecast() {
  CancelIcons();
  if (ForecastDays.empty()) {
    LocationLabel->setText(std::string(NoDataText));
  } else {
    const LocationRecord place = Location ? *Location : LocationRecord{};
    std::string line = place.Address;
    line += LocationLoader::AddressSeparator;
    line += place.City;
    line += LocationLoader::AddressSeparator;
    line += place.State;
    LocationLabel->setText(std::move(line));
  }
  // The location line's row follows its text, and the rows below it move with it.
  LayOut();
  ShowObservation();
  if (ForecastDays.empty()) return ShowNoData();

  for (std::size_t i = 0; i < DayViews.size() && i + 1 < ForecastDays.size(); ++i) {
    const ForecastDayRecord& day = ForecastDays[i + 1];
    auto& v = *DayViews[i];
    std::string caption;
    for (std::size_t row = 0; row < WeekdayNames.size(); ++row)
      if (day.Weekday && *day.Weekday == WeekdayNames[row]) {
        caption = WeekdayCaptions[row];
        break;
      }
    v.DayLabel->setText(std::move(caption));
    LoadIcon(v.IconView, day.IconUrl.value_or(""));
    v.HighLabel->setText(StripTemperature(day.High));
    v.LowLabel->setText(StripTemperature(day.Low));
    FitFont(*v.HighLabel, ValueFontSize, MinimumValueFontSize);
    FitFont(*v.LowLabel, ValueFontSize, MinimumValueFontSize);
  }
}

void ForecastController::ShowObservation() {
  // Every observation text and the icon are set from this forecast's observation, also without
  // a forecast: what the panel showed before belongs to another request, often another place.
  // An observation document that did not come leaves its texts absent: they show as empty, its
  // temperature as unavailable beside a forecast and as nothing without one.
  const bool nothingCame = ForecastDays.empty() && Observation == WeatherObservation{};
  Detail1Label->setText(Observation.Detail1.value_or(""));
  TemperatureLabel->setText(nothingCame ? std::string()
                                        : FormatTemperature(Observation.Temperature));
  DescriptionLabel->setText(Observation.Description.value_or(""));
  const std::string detail2 = Observation.Detail2.value_or("");
  // Measured against the label, which keeps inside the panel; too wide without a place to break
  // it, the label wraps it itself.
  const double width =
      NSString(detail2).sizeWithFont(UIFont::systemFontOfSize(DetailFontSize)).width;
  Detail2Label->setText(
      width > Detail2Label->frame().size.width ? BreakLine(detail2).value_or(detail2) : detail2);
  FitFont(*Detail2Label, DetailFontSize, MinimumDetailFontSize);
  LoadIcon(ConditionImage, Observation.IconUrl.value_or(""));
}

void ForecastController::ShowNoData() {
  for (std::size_t i = 0; i < DayViews.size(); ++i) {
    auto& v = *DayViews[i];
    v.DayLabel->setText(std::string(WeekdayCaptions[i]));
    v.IconView->setImage(std::make_shared<UIImage>());
    v.HighLabel->setText("");
    v.LowLabel->setText("");
  }
}

void ForecastController::CancelIcons() {
  for (auto& request : IconRequests) request->Cancel();
  IconRequests.clear();
}

void ForecastController::LoadIcon(const std::shared_ptr<UIImageView>& view,
                                  const std::string& address) {
  // Until it comes the view shows nothing, as for an icon that cannot be had.
  view->setImage(nullptr);
  IconRequests.push_back(fdn::BackgroundRequest::Start<std::shared_ptr<UIImage>>(
      [address](const std::shared_ptr<const fdn::CancelToken>& cancel) {
        return WeatherDataService::DownloadPicture(address, WeatherDataService::IconByteLimit,
                                                   cancel)
            .Image;
      },
      [weak = std::weak_ptr<UIImageView>(view)](
          fdn::RequestOutcome<std::shared_ptr<UIImage>> outcome) {
        auto target = weak.lock();
        if (target && outcome.Value) target->setImage(*outcome.Value);
      }));
}

std::string ForecastController::FormatTemperature(std::optional<double> fahrenheit) {
  if (!fahrenheit || !std::isfinite(*fahrenheit)) return std::string(UnavailableText);
  std::string text = sys::Culture::FormatDouble(std::round(*fahrenheit * 10) / 10);
  text += TemperatureSuffix;
  return text;
}

std::string ForecastController::StripTemperature(const std::optional<std::string>& fahrenheit) {
  float value = 0;
  if (!fahrenheit) return std::string(UnavailableText);
  const char* end = fahrenheit->data() + fahrenheit->size();
  const auto read = std::from_chars(fahrenheit->data(), end, value);
  if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value))
    return std::string(UnavailableText);
  // std::round goes half away from zero; adding zero turns -0 into 0.
  return sys::Culture::FormatDouble(std::round(static_cast<double>(value)) + 0.0);
}

std::optional<std::string> ForecastController::BreakLine(std::string_view text) {
  static const sys::Regex pattern{LineBreakPattern};
  const sys::Match match = pattern.Match(text);
  if (!match.success) return std::nullopt;
  const std::size_t at = ByteOffsetOfUnit(text, match.index);
  // A match at the very start has no character before it to replace.
  const std::size_t keep = at == 0 ? 0 : PreviousCharacter(text, at);
  std::string broken(text.substr(0, keep));
  broken += LineBreakText;
  broken += text.substr(at);
  return broken;
}
