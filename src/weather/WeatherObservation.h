#pragma once

#include <optional>
#include <string>

// The current observation of a place (WeatherDataService::ParseObservation). A plain value;
// every value is absent until set.
struct WeatherObservation {
  // Degrees Fahrenheit; absent when the observation did not come or held no usable figure.
  std::optional<double> Temperature;
  std::optional<std::string> Detail1;
  std::optional<std::string> Detail2;
  std::optional<std::string> IconUrl;
  std::optional<std::string> Description;

  friend bool operator==(const WeatherObservation&, const WeatherObservation&) = default;
};
