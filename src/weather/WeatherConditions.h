#pragma once

#include <optional>
#include <string>

// The current conditions at a ZIP code, as display texts (WeatherDataService::GetConditions).
// A plain value; every text is absent until set.
struct WeatherConditions {
  std::optional<std::string> ConditionText;
  // Selects the condition image (WeatherDataService::GetConditionImage).
  std::optional<std::string> ConditionCode;
  std::optional<std::string> DetailText;
  std::optional<std::string> WindText;

  friend bool operator==(const WeatherConditions&, const WeatherConditions&) = default;
};
