/*
 * Answers weather requests on loopback with documents and pictures worked out from hashes and
 * simple formulas, so equal requests get equal answers on the same day. The constructor registers
 * one handler per address and only then starts listening. A feed handler logs the request, checks
 * its parameters, builds a body with the free functions above, and hands it to a shared lambda
 * that sends it or fails as that feed is currently told to. Handlers share just the failure map
 * and the request log, both kept under one mutex. The destructor stops the server before joining
 * its thread.
 */
#include "WeatherDouble.h"

#include <cairo.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "LoopbackDouble.h"
#include "foundation/testsupport/LoopbackServer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sunday must stay first: ForecastDocument adds 11 (7 + 4) to the day's remainder, so day 0 gives
// 11 % 7 = 4, Thursday. The extra 7 keeps the index from going negative for days before 1970.
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
// Picked by hash modulo the length, so adding or reordering entries changes the condition that
// existing ZIP codes get.
constexpr const char* kConditions[] = {"Clear", "Partly Cloudy", "Cloudy", "Overcast",
                                       "Rain",  "Snow",          "Fog"};
// The names Icon can draw. Each icon named in SkyOf must be listed here, or the address in a
// forecast would answer 404.
constexpr const char* kIcons[] = {"clear", "partly-cloudy", "cloudy", "rain", "snow"};

// FNV-1a: a stable hash, so answers never change between runs or machines.
std::uint32_t Hash(std::string_view text, std::uint32_t seed = 2166136261u) {
  // Unsigned arithmetic wraps at 32 bits, which the hash relies on. Another seed gives a second,
  // unrelated figure from the same text, as for the low temperature and the longitude of a city.
  std::uint32_t h = seed;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// A number in the invariant form, or nothing.
std::optional<double> Number(const std::string& text) {
  // Without the empty check strtod would stop at the start, which is also the end, and a missing
  // parameter would read as 0.
  if (text.empty() || text.size() > 40) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Refuses trailing text such as "12abc", and overflow such as "1e999", which strtod turns into
  // infinity.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  // strtod takes hexadecimal and "inf" forms too; the invariant form is digits only.
  if (text.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  return value;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so the leap day falls at the end of the year and needs no special
  // case. January and February belong to the year before.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years, so yoe stays within 0
  // to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the shifted year is 1969: era 4, yoe 369, doy 306, doe 135080. 4 * 146097 +
  // 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "M/D/YYYY" as days since 1970-01-01.
std::optional<std::int64_t> ParseDate(const std::string& text) {
  unsigned m = 0, d = 0, y = 0;
  char tail = 0;
  // The %c is there to catch leftovers: "5/21/2026" converts three fields, while "5/21/2026x"
  // converts four and is refused.
  if (std::sscanf(text.c_str(), "%2u/%2u/%4u%c", &m, &d, &y, &tail) != 3) return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || y < 1900 || y > 2200) return std::nullopt;
  // February has 29 here; the check below takes that day away in common years. The month is
  // already known to be 1 to 12, so the index stays in range.
  static constexpr unsigned kLengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kLengths[m - 1] || (m == 2 && d == 29 && !leap)) return std::nullopt;
  return DaysFromCivil(y, m, d);
}

std::string IsoDate(std::int64_t days) {
  // Day numbers are midnights in UTC, so they must be broken up with gmtime_r. Local time could
  // give the day before.
  const std::time_t t = static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

std::int64_t Today() {
  // The calendar day of the machine's local zone, read anew for each request, so forecasts,
  // conditions and observations move on at local midnight.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Daily high and low in degrees Fahrenheit for a day and a place: a seasonal curve, cooler to the
// north, with a fixed wobble per day. The latitude's part is held to what the Earth sees, so a
// pole or the equator still gets figures a real service could send.
std::pair<double, double> DailyHighLow(std::int64_t day, double latitude, double longitude) {
  // The sine crosses zero at remainder 100 and peaks about 91 days later. Its period is 365, so
  // the negative remainders of days before 1970 continue the same curve.
  const double season = std::sin(2 * kPi * (static_cast<double>(day % 365) - 100) / 365.0);
  // Coordinates are rounded to a tenth of a degree, so close neighbours share a wobble, which runs
  // from -8 to 7.99.
  const std::string key = std::to_string(day) + Fixed(latitude, 1) + Fixed(longitude, 1);
  const double wobble = static_cast<double>(Hash(key) % 1600) / 100.0 - 8;
  // Latitude 42 takes 3 degrees off. The limits are reached at latitudes 20 and 80.
  const double north = std::clamp(1.5 * (latitude - 40), -30.0, 60.0);
  const double high = std::round(10 * (62 + 24 * season - north + wobble)) / 10;
  // The low lies 14 to 21.9 degrees under the high, so the two can't cross.
  const double low = high - 14 - static_cast<double>(Hash(key, 7) % 80) / 10.0;
  return {high, std::round(low * 10) / 10};
}

// --- radar -----------------------------------------------------------------------------------

struct Cell {
  double latitude, longitude, radius, peak;  // degrees, degrees, degrees, dBZ
};

// Storm systems over the country, each a cluster of cells. Three sit over the business's area so
// its maps show weather.
const std::vector<Cell>& Cells() {
  // Built once on first use; C++ makes that initialisation thread-safe, so radar requests running
  // together can share the list, which is not changed afterwards.
  static const std::vector<Cell> cells = [] {
    std::vector<Cell> out;
    std::uint32_t state = 20260521u;
    auto next = [&state] {
      // A fixed start and a fixed rule give the same storms in every run. The upper 24 bits of the
      // state are scaled to a number from 0 up to, not including, 1.
      state = state * 1664525u + 1013904223u;
      return static_cast<double>(state >> 8) / 16777216.0;
    };
    std::vector<std::pair<double, double>> systems = {{42.3, -93.9}, {40.3, -88.6}, {40.8, -97.9}};
    // Braces evaluate their items from left to right, so the latitude is drawn before the
    // longitude. Adding, removing or reordering a draw moves all the storms that follow.
    for (int i = 0; i < 32; ++i) systems.push_back({25 + 23 * next(), -124 + 55 * next()});
    for (const auto& [lat, lon] : systems) {
      // 5 to 12 cells, scattered around the centre by up to half the spread north and south, and
      // 1.6 times that east and west.
      const int count = 5 + static_cast<int>(next() * 8);
      const double spread = 0.4 + next() * 1.4;
      for (int c = 0; c < count; ++c)
        out.push_back({lat + (next() - 0.5) * spread, lon + (next() - 0.5) * spread * 1.6,
                       0.12 + next() * 0.45, 25 + next() * 38});
    }
    return out;
  }();
  return cells;
}

struct Rgba {
  std::uint8_t r, g, b, a;
};

// The usual reflectivity scale, 5 dBZ per step from 15 dBZ; transparent below.
Rgba ReflectivityColour(double dbz) {
  static constexpr Rgba kScale[] = {{1, 159, 244, 170}, {3, 0, 244, 180},   {2, 253, 2, 190},
                                    {1, 197, 1, 200},   {0, 142, 0, 205},   {253, 248, 2, 210},
                                    {229, 188, 0, 215}, {253, 149, 0, 220}, {253, 0, 0, 225},
                                    {212, 0, 0, 230},   {188, 0, 0, 235},   {248, 0, 253, 240}};
  if (dbz < 15) return {0, 0, 0, 0};
  // 37 dBZ gives (37 - 15) / 5 = 4.4, so step 4, the fifth colour. From 70 dBZ on the last colour
  // holds, which keeps the index inside the table.
  const auto step = std::min<std::size_t>(static_cast<std::size_t>((dbz - 15) / 5), 11);
  return kScale[step];
}

double MercatorY(double latitude) {
  // The projection runs to infinity at the poles, so latitudes are held to 85 degrees, the same
  // bound the radar handler puts on its box.
  const double phi = std::clamp(latitude, -85.0, 85.0) * kPi / 180;
  return std::log(std::tan(kPi / 4 + phi / 2));
}

double LatitudeOfMercatorY(double y) {
  // Inverse of MercatorY: y = 0 gives atan(1) = pi/4 and so latitude 0.
  return (2 * std::atan(std::exp(y)) - kPi / 2) * 180 / kPi;
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  // Cairo hands over the PNG in pieces, so each call appends to the string behind closure.
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string PngOf(cairo_surface_t* surface) {
  // The surface still belongs to the caller, who must destroy it after this returns.
  std::string png;
  cairo_surface_write_to_png_stream(surface, AppendPng, &png);
  return png;
}

std::string RadarPicture(double south, double north, double west, double east, int width,
                         int height) {
  // Works in two passes: first the strongest echo at each pixel, stored row by row from the north,
  // then the colours. The caller must have checked that south < north, west < east and both sizes
  // are at least 1.
  std::vector<float> dbz(static_cast<std::size_t>(width) * height, 0);
  const double top = MercatorY(north), bottom = MercatorY(south);
  // Rows are evenly spaced in the projection and not in latitude, so each row's latitude is worked
  // out once, at the pixel's centre.
  std::vector<double> rowLatitude(height);
  for (int y = 0; y < height; ++y)
    rowLatitude[y] = LatitudeOfMercatorY(top + (bottom - top) * (y + 0.5) / height);
  const double degreesPerColumn = (east - west) / width;
  for (const Cell& cell : Cells()) {
    // At 2.2 radii the echo has dropped to about 2% of the peak. Peaks stay below 63 dBZ, so that
    // is under 2 dBZ, far below the first colour, and the cut leaves no visible edge.
    const double reach = cell.radius * 2.2;
    // A degree of longitude gets shorter away from the equator, so the same distance spans more
    // degrees. The 0.2 floor keeps the divisor away from zero.
    const double lonReach = reach / std::max(0.2, std::cos(cell.latitude * kPi / 180));
    if (cell.latitude - reach > north || cell.latitude + reach < south ||
        cell.longitude - lonReach > east || cell.longitude + lonReach < west)
      continue;
    // Columns are clipped to the picture, so a cell that straddles an edge writes only inside the
    // grid. The extra column on the right makes up for the fraction the cast drops.
    const int x0 =
        std::max(0, static_cast<int>((cell.longitude - lonReach - west) / degreesPerColumn));
    const int x1 = std::min(
        width - 1, static_cast<int>((cell.longitude + lonReach - west) / degreesPerColumn) + 1);
    const double cosLat = std::cos(cell.latitude * kPi / 180);
    for (int y = 0; y < height; ++y) {
      const double dLat = (rowLatitude[y] - cell.latitude) / cell.radius;
      if (std::fabs(dLat) > 2.2) continue;
      for (int x = x0; x <= x1; ++x) {
        const double lon = west + (x + 0.5) * degreesPerColumn;
        // Scaling by the cosine makes cells round on the ground.
        const double dLon = (lon - cell.longitude) * cosLat / cell.radius;
        // One radius from the centre leaves exp(-0.8), about 45%, of the peak: a 60 dBZ cell reads
        // 27 there.
        const double value = cell.peak * std::exp(-(dLat * dLat + dLon * dLon) * 0.8);
        float& at = dbz[static_cast<std::size_t>(y) * width + x];
        // Overlapping cells keep the stronger value instead of adding up, so the order of the
        // cells doesn't matter and no pixel exceeds the highest peak.
        at = std::max(at, static_cast<float>(value));
      }
    }
  }

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo needs a flush before its pixels are touched directly and mark_dirty afterwards, so that
  // it doesn't work from stale contents.
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  // The row length in bytes is cairo's choice and may include padding, so rows are found by stride
  // and not by width.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      // For example, red 253 at alpha 210 is stored as 253 * 210 / 255 = 208. Dry pixels become
      // all zero.
      const Rgba c = ReflectivityColour(dbz[static_cast<std::size_t>(y) * width + x]);
      // Premultiplied ARGB in native byte order, as cairo keeps it.
      row[x] = static_cast<std::uint32_t>(c.a) << 24 | (c.r * c.a / 255u) << 16 |
               (c.g * c.a / 255u) << 8 | (c.b * c.a / 255u);
    }
  }
  cairo_surface_mark_dirty(surface);
  std::string png = PngOf(surface);
  cairo_surface_destroy(surface);
  return png;
}

// --- icons -----------------------------------------------------------------------------------

void Sun(cairo_t* cr, double cx, double cy, double r) {
  cairo_set_source_rgb(cr, 0.98, 0.75, 0.1);
  cairo_set_line_width(cr, 3);
  // Eight rays, 45 degrees apart, from 1.3 to 1.7 radii. The stroke also clears the path, so the
  // disc that follows starts afresh and isn't joined to the last ray.
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4;
    cairo_move_to(cr, cx + std::cos(a) * r * 1.3, cy + std::sin(a) * r * 1.3);
    cairo_line_to(cr, cx + std::cos(a) * r * 1.7, cy + std::sin(a) * r * 1.7);
  }
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_fill(cr);
}

void Cloud(cairo_t* cr, double grey) {
  // Coordinates are fixed for the 50 by 50 icon. The outer circles and the rectangle all end at y
  // = 39, which gives the cloud a flat base.
  cairo_set_source_rgb(cr, grey, grey, grey + 0.04);
  cairo_arc(cr, 18, 30, 9, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_arc(cr, 28, 24, 12, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_arc(cr, 38, 31, 8, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_rectangle(cr, 18, 30, 20, 9);
  cairo_fill(cr);
}

std::optional<std::string> Icon(const std::string& name) {
  // Unknown names leave before any cairo object exists, so there is nothing to release; the
  // handler turns the empty result into a 404.
  if (std::find(std::begin(kIcons), std::end(kIcons), name) == std::end(kIcons))
    return std::nullopt;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
  cairo_t* cr = cairo_create(surface);
  if (name == "clear") Sun(cr, 25, 25, 10);
  // The sun goes first so that the cloud covers part of it.
  if (name == "partly-cloudy") {
    Sun(cr, 18, 18, 8);
    Cloud(cr, 0.85);
  }
  if (name == "cloudy") Cloud(cr, 0.62);
  if (name == "rain" || name == "snow") {
    Cloud(cr, 0.55);
    cairo_set_line_width(cr, 2);
    for (int i = 0; i < 3; ++i) {
      // Three drops or flakes at x = 17, 26 and 35, below the cloud's base and inside the picture.
      const double x = 17 + i * 9;
      if (name == "rain") {
        cairo_set_source_rgb(cr, 0.1, 0.35, 0.9);
        cairo_move_to(cr, x, 42);
        cairo_line_to(cr, x - 3, 49);
        cairo_stroke(cr);
      } else {
        cairo_set_source_rgb(cr, 0.55, 0.75, 1.0);
        cairo_arc(cr, x, 45, 2.5, 0, 2 * kPi);
        cairo_fill(cr);
      }
    }
  }
  cairo_destroy(cr);
  std::string png = PngOf(surface);
  cairo_surface_destroy(surface);
  return png;
}

// --- documents -------------------------------------------------------------------------------

std::string JsonEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      continue;
    }
    out += c;
  }
  return out;
}

// The condition, icon name and temperature of a place today.
struct Sky {
  const char* condition;
  const char* icon;
};

Sky SkyOf(std::uint32_t hash) {
  // Overcast shares the cloudy icon, as there is no picture of its own. Hash 9 gives 9 % 6 = 3,
  // Overcast.
  static constexpr Sky kSkies[] = {{"Clear", "clear"},   {"Partly Cloudy", "partly-cloudy"},
                                   {"Cloudy", "cloudy"}, {"Overcast", "cloudy"},
                                   {"Rain", "rain"},     {"Snow", "snow"}};
  return kSkies[hash % std::size(kSkies)];
}

std::string ConditionsDocument(const std::string& zip, std::int64_t today) {
  // One hash feeds all the fields, each from differently shifted bits: temperature 40 to 89,
  // humidity 25 to 94, bearing 0.0 to 359.9, wind 2 to 26 mph. The ZIP goes into the XML
  // unescaped, so the caller must have passed it through IsZip.
  const std::uint32_t h = Hash(zip + std::to_string(today));
  const char* condition = kConditions[h % std::size(kConditions)];
  const std::string bearing =
      zip == WeatherDouble::BearingZip ? "-40" : Fixed((h >> 8) % 3600 / 10.0, 1);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<wx:conditions xmlns:wx=\"urn:fieldapp:weather:conditions:1\" zip=\"" +
         zip + "\">\n  <wx:current code=\"" + condition + "\" temperature=\"" +
         std::to_string(40 + (h >> 4) % 50) + "\"/>\n  <wx:atmosphere humidity=\"" +
         std::to_string(25 + (h >> 12) % 70) + "\"/>\n  <wx:wind bearing=\"" + bearing +
         "\" speed=\"" + std::to_string(2 + (h >> 16) % 25) + " mph\"/>\n</wx:conditions>\n";
}

std::string ForecastDocument(const std::string& place, double latitude, double longitude,
                             int dayCount, std::int64_t today, const std::string& iconBase) {
  std::string days;
  for (int i = 0; i < dayCount; ++i) {
    const std::int64_t day = today + i;
    const auto [high, low] = DailyHighLow(day, latitude, longitude);
    // Hashed with the day itself and not its place in the list, so a given date keeps its weather
    // when the forecast is asked for again on a later day.
    const Sky sky = SkyOf(Hash(place + std::to_string(day)));
    // 1970-01-01 was a Thursday.
    const char* weekday = kWeekdays[((day % 7) + 11) % 7];
    // JSON allows no trailing comma, so the separator goes before each day but the first.
    if (i) days += ",\n";
    days += "      {\"date\": {\"weekday\": \"" + std::string(weekday) + "\", \"iso\": \"" +
            IsoDate(day) + "\"}, \"high\": {\"fahrenheit\": " + Fixed(high, 1) +
            "}, \"low\": {\"fahrenheit\": " + Fixed(low, 1) + "}, \"icon\": \"" + iconBase +
            sky.icon + ".png\", \"conditions\": \"" + sky.condition + "\"}";
  }
  return "{\n  \"forecast\": {\n    \"daily\": {\n      \"days\": [\n" + days +
         "\n      ]\n    }\n  }\n}\n";
}

std::string ObservationDocument(const std::string& state, const std::string& city,
                                std::int64_t today, const std::string& iconBase) {
  const std::uint32_t h = Hash(state + "/" + city + std::to_string(today));
  const Sky sky = SkyOf(h);
  // Temperature runs from 40.0 to 89.9. City and state come from the address, so they are escaped;
  // minutes under 10 get a leading zero, as in 3:05.
  return "{\n  \"observation\": {\n    \"temperature\": " + Fixed(40 + (h % 500) / 10.0, 1) +
         ",\n    \"humidity\": \"" + std::to_string(25 + (h >> 9) % 70) +
         "%\",\n    \"station\": \"" + JsonEscape(city) + ", " + JsonEscape(state) +
         " municipal airport, observed at " + std::to_string(1 + (h >> 3) % 12) + ":" +
         (((h >> 5) % 60) < 10 ? "0" : "") + std::to_string((h >> 5) % 60) +
         " PM\",\n    \"icon\": \"" + iconBase + sky.icon + ".png\",\n    \"description\": \"" +
         sky.condition + "\"\n  }\n}\n";
}

// `fault` spoils the first day: MissingNode leaves out its low, BadValue writes its high as
// "n/a".
std::string HistoryDocument(double latitude, double longitude, std::int64_t start, std::int64_t end,
                            WeatherDouble::Failure fault) {
  std::string days;
  // The end day is left out. When end is not after start the loop doesn't run and the document is
  // still well formed, with an empty observations element.
  for (std::int64_t day = start; day < end; ++day) {
    const auto [high, low] = DailyHighLow(day, latitude, longitude);
    const bool first = day == start;
    days += "      <day date=\"" + IsoDate(day) + "\">\n        <temperature unit=\"F\">\n";
    days += "          <high>";
    days += first && fault == WeatherDouble::Failure::BadValue ? "n/a" : Fixed(high, 1);
    days += "</high>\n";
    if (!first || fault != WeatherDouble::Failure::MissingNode)
      days += "          <low>" + Fixed(low, 1) + "</low>\n";
    days += "        </temperature>\n      </day>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<history>\n  <station lat=\"" +
         Fixed(latitude, 4) + "\" lon=\"" + Fixed(longitude, 4) + "\">\n    <observations>\n" +
         days + "    </observations>\n  </station>\n</history>\n";
}

bool IsZip(const std::string& text) {
  // Plain ASCII digits only, which also means the text can't break the XML it is put into.
  return text.size() == 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

WeatherDouble::WeatherDouble(int port) : server_(fdn::NewTestServer()) {
  // Answers with the body unless the feed is told to fail.
  auto answer = [this](const std::string& feed, httplib::Response& res, int status,
                       const std::string& body, const char* type) {
    // The failure mode is looked up once the body is made, and it replaces 400 and 404 answers as
    // well as good ones.
    switch (CurrentFailure(feed)) {
      case Failure::Http500:
        res.status = 500;
        res.set_content("Internal server error\n", "text/plain");
        return;
      case Failure::DropConnection:
        // Promises one byte more than the body and then gives up at once, so the client sees the
        // connection end before the announced length. The extra byte keeps the length above zero
        // when the body is empty.
        res.set_content_provider(body.size() + 1, type,
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      case Failure::None:
      case Failure::MissingNode:  // the history handler spoils its own document
      case Failure::BadValue:
        res.status = status;
        res.set_content(body, type);
        return;
    }
  };
  auto log = [this](const httplib::Request& req) {
    std::string line = req.path;
    // The first parameter is joined with "?" and the rest with "&", giving for instance
    // "?lat=42&lon=-93".
    for (const auto& [key, value] : req.params)
      line += (line.find('?') == std::string::npos ? "?" : "&") + key + "=" + value;
    Log(line);
  };
  // The port is known only once bound, so icon addresses are made per request.
  auto iconBase = [this] { return Url("/icons/"); };

  // The handlers live on in server_ after the constructor returns, so they copy the lambdas
  // answer, log and iconBase; references to these locals would dangle.
  server_->Get(R"(/conditions/([^/]+)\.xml)",
               [=](const httplib::Request& req, httplib::Response& res) {
                 log(req);
                 const std::string zip = req.matches[1];
                 if (!IsZip(zip))
                   return answer("conditions", res, 404, "No such ZIP code\n", "text/plain");
                 std::string body = ConditionsDocument(zip, Today());
                 // Cut before it is sent, so the announced length matches the short body: the HTTP
                 // answer is complete and just the XML is broken.
                 if (zip == MalformedZip) body.resize(body.size() / 2);
                 answer("conditions", res, 200, body, "text/xml; charset=utf-8");
               });
  server_->Get("/forecast/position.json", [=](const httplib::Request& req, httplib::Response& res) {
    log(req);
    const auto lat = Number(req.get_param_value("lat"));
    const auto lon = Number(req.get_param_value("lon"));
    // A missing parameter arrives as an empty string, which Number refuses, so it ends up here
    // too.
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180)
      return answer("forecast", res, 400, "lat and lon take degrees\n", "text/plain");
    answer("forecast", res, 200,
           ForecastDocument(Fixed(*lat, 2) + "," + Fixed(*lon, 2), *lat, *lon, 10, Today(),
                            iconBase()),
           "application/json");
  });
  server_->Get(
      R"(/(forecast|observation)/([A-Z]{2})/([^/]+)\.json)",
      [=](const httplib::Request& req, httplib::Response& res) {
        log(req);
        // The pattern lets through only a state of two capital letters, so position.json can't be
        // taken for a city.
        const std::string feed = req.matches[1], state = req.matches[2], city = req.matches[3];
        const std::string key = state + "/" + city;
        // A place's forecast stands roughly where its name hashes to, inside the area.
        const double lat = 39 + Hash(key) % 500 / 100.0;
        // Longitudes run from -100 to -87.01 and latitudes from 39 to 43.99. The other seed keeps
        // the two from moving together.
        const double lon = -100 + Hash(key, 3) % 1300 / 100.0;
        if (feed == "observation")
          return answer(feed, res, 200, ObservationDocument(state, city, Today(), iconBase()),
                        "application/json");
        // Status 200 with nothing in it, so the client meets an empty document and not an HTTP
        // error.
        if (city == EmptyForecastCity) return answer(feed, res, 200, "", "application/json");
        answer(feed, res, 200,
               ForecastDocument(key, lat, lon, city == FiveDayCity ? 5 : 10, Today(), iconBase()),
               "application/json");
      });
  server_->Get("/radar.png", [=](const httplib::Request& req, httplib::Response& res) {
    log(req);
    const auto south = Number(req.get_param_value("south")),
               north = Number(req.get_param_value("north")),
               west = Number(req.get_param_value("west")),
               east = Number(req.get_param_value("east")),
               width = Number(req.get_param_value("width")),
               height = Number(req.get_param_value("height"));
    // Presence is tested first, so the comparisons after it never read an empty optional.
    if (!south || !north || !west || !east || !width || !height || *south >= *north ||
        *west >= *east || *south < -85 || *north > 85 || *west < -180 || *east > 180 ||
        *width < 1 || *height < 1 || *width > MaxPictureSide || *height > MaxPictureSide)
      return answer("radar", res, 400, "Bad box or size\n", "text/plain");
    // A width of 256.4 gives 257 pixels. The limit is a whole number, so rounding up can't pass
    // it.
    answer("radar", res, 200,
           RadarPicture(*south, *north, *west, *east, static_cast<int>(std::ceil(*width)),
                        static_cast<int>(std::ceil(*height))),
           "image/png");
  });
  // Names with capitals or digits don't match this pattern, so they don't reach the handler and
  // aren't logged.
  server_->Get(R"(/icons/([a-z-]+)\.png)",
               [=](const httplib::Request& req, httplib::Response& res) {
                 log(req);
                 const auto png = Icon(req.matches[1]);
                 if (!png) return answer("icons", res, 404, "No such icon\n", "text/plain");
                 answer("icons", res, 200, *png, "image/png");
               });
  server_->Get("/history.xml", [=, this](const httplib::Request& req, httplib::Response& res) {
    log(req);
    const auto lat = Number(req.get_param_value("lat"));
    const auto lon = Number(req.get_param_value("lon"));
    const auto start = ParseDate(req.get_param_value("start"));
    const auto end = ParseDate(req.get_param_value("end"));
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180)
      return answer("history", res, 400, "lat and lon take degrees\n", "text/plain");
    // Only the upper bound is tested: a negative span passes and yields a history without days.
    if (!start || !end || *end - *start > 400)
      return answer("history", res, 400, "start and end take M/D/YYYY, at most 400 days apart\n",
                    "text/plain");
    // The document is spoiled while it is built; the answer lambda then sends it as an ordinary
    // 200.
    answer("history", res, 200,
           HistoryDocument(*lat, *lon, *start, *end, CurrentFailure("history")),
           "text/xml; charset=utf-8");
  });

  // Neither logged nor sent through the answer lambda, so it keeps working while all feeds fail
  // and leaves no trace in Requests.
  server_->Get("/control", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string fail = req.get_param_value("fail");
    const std::string feed = req.get_param_value("feed");
    const bool knownFeed =
        feed.empty() || std::find(std::begin(Feeds), std::end(Feeds), feed) != std::end(Feeds);
    // Stays empty for an unknown word, and also for nonode or badvalue with another feed or none,
    // which leads to the 400 below.
    std::optional<Failure> failure;
    if (fail == "none") failure = Failure::None;
    if (fail == "500") failure = Failure::Http500;
    if (fail == "drop") failure = Failure::DropConnection;
    // Spoiled documents exist for the history only.
    if (feed == "history" && fail == "nonode") failure = Failure::MissingNode;
    if (feed == "history" && fail == "badvalue") failure = Failure::BadValue;
    if (!failure || !knownFeed) {
      res.status = 400;
      res.set_content(
          "fail takes none, 500 or drop (nonode, badvalue: feed=history); feed takes a feed "
          "name\n",
          "text/plain");
      return;
    }
    SetFailure(*failure, feed);
    res.set_content("ok\n", "text/plain");
  });

  // Comes last so that all routes are in place before the first connection. With port 0 the result
  // is the port really taken, which Url needs.
  port_ = ListenOnLoopback(*server_, port, thread_, "weather double");
}

WeatherDouble::~WeatherDouble() {
  // The order matters: the join waits for the listening thread, which ends only once the server is
  // stopped. Destroying a thread that is still joinable would end the program.
  Stop();
  if (thread_.joinable()) thread_.join();
}

void WeatherDouble::Stop() {
  // Does not wait for the thread; the join is left to the destructor.
  fdn::StopTestServer(*server_);
}

std::string WeatherDouble::Url(const std::string& path) const {
  return fdn::LoopbackUrl("http", port_, path);
}

void WeatherDouble::SetFailure(Failure failure, const std::string& feed) {
  std::lock_guard lock(mutex_);
  if (!feed.empty()) {
    failures_[feed] = failure;
    return;
  }
  // Setting all feeds overwrites any mode set earlier for a single one.
  for (const char* name : Feeds) failures_[name] = failure;
}

WeatherDouble::Failure WeatherDouble::CurrentFailure(const std::string& feed) const {
  std::lock_guard lock(mutex_);
  // Looks up without inserting; a feed that was never set counts as working.
  const auto found = failures_.find(feed);
  return found == failures_.end() ? Failure::None : found->second;
}

void WeatherDouble::Log(std::string line) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(line));
}

std::vector<std::string> WeatherDouble::Requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can read it while new requests are being
  // logged.
  return requests_;
}

void WeatherDouble::ClearRequests() {
  std::lock_guard lock(mutex_);
  // Empties the log only; failure modes stay as they are.
  requests_.clear();
}
