#pragma once

#include <optional>
#include <string>

// One day of the daily forecast (WeatherDataService::ParseForecastDays). A plain value; every
// text is absent until set.
struct ForecastDayRecord {
  // The full weekday name as the forecast document gives it ("Monday").
  std::optional<std::string> Weekday;
  // Temperatures in degrees Fahrenheit, as the shortest invariant text of the single-precision
  // value sent ("72", "72.3"); absent when none came that reads.
  std::optional<std::string> High;
  std::optional<std::string> Low;
  std::optional<std::string> IconUrl;

  friend bool operator==(const ForecastDayRecord&, const ForecastDayRecord&) = default;
};
