#pragma once

#include <optional>
#include <string>

// The current observation of a place (WeatherDataService::ParseObservation). A plain value;
// the texts are absent and the temperature 0 until set.
struct WeatherObservation {
  double Temperature = 0;
  std::optional<std::string> Detail1;
  std::optional<std::string> Detail2;
  std::optional<std::string> IconUrl;
  std::optional<std::string> Description;

  friend bool operator==(const WeatherObservation&, const WeatherObservation&) = default;
};
