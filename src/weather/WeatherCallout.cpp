/*
 * Shows the weather bubble of a pin: the place's name, four lines of conditions and the forecast
 * line, with an icon once conditions are there. LoadConditions downloads in the background and
 * notes the zip code it asked for; ShownConditions lets the result through only while that zip
 * code still matches Location. Text, bubble size and icon all depend on that one check, so
 * measuring and drawing agree.
 */
#include "weather/WeatherCallout.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "data/LocationRecord.h"
#include "graphics/CGContext.h"
#include "pins/LocationAnnotationView.h"
#include "ui/NSString.h"
#include "ui/UIColor.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/UIImage.h"
#include "ui/detail/Text.h"
#include "weather/WeatherConditions.h"
#include "weather/WeatherDataService.h"

WeatherCallout::WeatherCallout() {
  Location = std::make_shared<LocationRecord>();
  setBackgroundColor(UIColor::clearColor());
}

// Absent fields become empty lines, so each text keeps its index; the measuring and drawing code
// relies on 0 being the name, 1 to 4 the conditions and 5 the forecast line.
std::array<std::string, 6> WeatherCallout::LinesFor(const WeatherConditions* conditions) const {
  std::array<std::string, 6> lines;
  lines[0] = Location ? Location->Name.value_or("") : "";
  if (conditions) {
    lines[1] = conditions->ConditionCode.value_or("");
    lines[2] = conditions->DetailText.value_or("");
    lines[3] = conditions->ConditionText.value_or("");
    lines[4] = conditions->WindText.value_or("");
  } else {
    lines[1] = UnavailableText;
  }
  lines[5] = ForecastCaption;
  // Lines 2 to 5 leave room for the icon beside them.
  for (std::size_t i = 0; i < lines.size(); ++i)
    lines[i] =
        FitLine(lines[i], i >= 1 && i <= 4 ? MaximumWidth - Padding - IconSize : MaximumWidth);
  return lines;
}

std::string WeatherCallout::FitLine(const std::string& text, double width) {
  const auto font = UIFont::systemFontOfSize(TextSize);
  auto fits = [&](const std::string& line) {
    return NSString(line).sizeWithFont(font).width <= width;
  };
  // No line of the bubble holds more characters than this, so a longer text is cut before it
  // is measured.
  const std::size_t characters = ui::detail::CharacterCount(text);
  if (characters <= MaximumCharacters && fits(text)) return text;
  const std::size_t most = std::min(characters, MaximumCharacters);
  auto cut = [&](std::size_t count) {
    return ui::detail::FirstCharacters(text, count) + std::string(Ellipsis);
  };
  // The most characters that fit with the ellipsis.
  std::size_t low = 0;
  // Binary search in which low fits or is still 0. With most = 8 and room for 5, middle is 4
  // (fits), 6 (too wide), then 5 (fits). Rounding middle up matters: with low 4 and high 5,
  // rounding down would try 4 again without end.
  std::size_t high = most;
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (fits(cut(middle)))
      low = middle;
    else
      high = middle - 1;
  }
  // When not even one character fits, low stays 0 and the ellipsis stands alone.
  return cut(low);
}

std::optional<WeatherConditions> WeatherCallout::ShownConditions() const {
  // Conditions of another place (the location changed since) are not shown as this one's.
  const bool current = Location && ConditionsZip == Location->ZipCode;
  // The zip code alone is not enough, since LoadConditions sets it before the download has brought
  // anything.
  if (!current || State != ConditionsState::Loaded) return std::nullopt;
  return Conditions;
}

std::array<std::string, 6> WeatherCallout::CurrentLines() const {
  const auto conditions = ShownConditions();
  auto lines = LinesFor(conditions ? &*conditions : nullptr);
  const bool current = Location && ConditionsZip == Location->ZipCode;
  // Without conditions LinesFor has put UnavailableText here. It stays only if the zip code
  // matches and no download is running, as after a failed one.
  if (!conditions && (!current || State == ConditionsState::Loading)) lines[1] = LoadingText;
  return lines;
}

WeatherCallout::Measure WeatherCallout::MeasureLines(const std::array<std::string, 6>& lines,
                                                     bool showsIcon) const {
  const auto font = UIFont::systemFontOfSize(TextSize);
  Measure m;
  for (std::size_t i = 0; i < lines.size(); ++i) m.sizes[i] = NSString(lines[i]).sizeWithFont(font);
  double widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    widest = std::max(widest, m.sizes[i].width);
    if (i >= 1 && i <= 4) m.conditionsWidth = std::max(m.conditionsWidth, m.sizes[i].width);
    m.height += m.sizes[i].height;
  }
  // Room for the icon right of the condition lines, when there is one.
  m.width = std::max(widest, showsIcon ? m.conditionsWidth + Padding + IconSize : 0);
  m.height += 4 * Padding;
  return m;
}

// Gives the bubble a provisional place from the name and forecast line alone, with the condition
// lines empty and icon room reserved; drawing later replaces both BubbleRect and ForecastArea.
void WeatherCallout::UpdateLayout() {
  if (!Location) return;
  FrameRect = StandardFrame;
  std::array<std::string, 6> lines;
  lines[0] = FitLine(Location->Name.value_or(""), MaximumWidth);
  lines[5] = ForecastCaption;
  const Measure m = MeasureLines(lines, true);
  BubbleRect = BubbleFor(TipFor(FrameRect), m.width, m.height);
  double y = BubbleRect.Y() + 5 * Padding;
  for (std::size_t i = 0; i < 5; ++i) y += m.sizes[i].height;
  ForecastArea = {{BubbleRect.X(), y}, m.sizes[5]};
}

WeatherCallout::Measure WeatherCallout::LayOutBubble(const CGRect& rect) {
  const Measure m = MeasureLines(CurrentLines(), ShownConditions().has_value());
  BubbleRect = BubbleFor(TipFor(rect), m.width, m.height);
  return m;
}

void WeatherCallout::drawRect(const CGRect& rect) {
  if (!Location) return;
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;

  const WeatherDataService service;
  const std::optional<WeatherConditions> conditions = ShownConditions();
  const auto lines = CurrentLines();
  // This must come before the text origin is read, because it moves BubbleRect to suit the current
  // lines.
  const Measure m = LayOutBubble(rect);
  DrawBubble(*context, rect, TipFor(rect));

  const auto font = UIFont::systemFontOfSize(TextSize);
  const double x = BubbleRect.X();
  double y = BubbleRect.Y();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    (i == 5 ? UIColor::blueColor() : UIColor::blackColor()).set();
    NSString(lines[i]).drawInRect({{x, y}, m.sizes[i]}, font);
    // The forecast line is touched where it is drawn.
    if (i == 5) ForecastArea = {{x, y}, m.sizes[i]};
    y += m.sizes[i].height + Padding;
  }

  // Nothing is known of conditions that did not come: no icon stands for them.
  if (!conditions) return;
  const std::string image = service.GetConditionImage(*conditions);
  if (auto icon = UIImage::imageWithContentsOfFile(image, WeatherDataService::ScreenPictures())) {
    icon->drawInRect({x + m.conditionsWidth + Padding, BubbleRect.Y() + m.sizes[0].height + Padding,
                      IconSize, IconSize});
  } else {
    LocationAnnotationView::DrawMissingImage(*context);
  }
}

void WeatherCallout::LoadConditions() {
  CancelConditions();
  if (!Location) return;
  // The worker gets its own copy of the zip code, so a change of Location during the download does
  // not reach it.
  const std::string zip = Location->ZipCode;
  ConditionsZip = zip;
  State = ConditionsState::Loading;
  Conditions.reset();
  // The request must not keep the callout alive, hence the weak pointer. shared_from_this needs
  // the callout to be owned by a shared_ptr already.
  auto weak =
      std::weak_ptr<WeatherCallout>(std::static_pointer_cast<WeatherCallout>(shared_from_this()));
  ConditionsRequest = fdn::BackgroundRequest::Start<WeatherConditions>(
      [zip](const std::shared_ptr<const fdn::CancelToken>& cancel) {
        return WeatherDataService().GetConditions(zip, cancel);
      },
      [weak](fdn::RequestOutcome<WeatherConditions> outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->ConditionsRequest.reset();
        // No network, a feed error or a document that does not read: the lines say so.
        self->State = outcome.Value ? ConditionsState::Loaded : ConditionsState::Unavailable;
        // A failed download leaves this empty. A result for a place that is no longer Location is
        // stored too, but ShownConditions holds it back.
        self->Conditions = std::move(outcome.Value);
        // The bubble is laid out before ConditionsChanged runs, so the callback finds BubbleRect
        // fitted to the new lines.
        self->LayOutBubble(self->bounds());
        self->setNeedsDisplay();
        if (self->ConditionsChanged) self->ConditionsChanged();
      });
}

void WeatherCallout::CancelConditions() {
  fdn::BackgroundRequest::CancelAndReset(ConditionsRequest);
}
