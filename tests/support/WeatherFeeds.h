#pragma once

#include <array>
#include <cstdlib>
#include <utility>

#include "settings/Settings.h"

// The weather feeds' address settings and the paths the weather double answers them on: a test
// points every feed at its double and unsets them again when it is done.
inline constexpr std::array<std::pair<const char*, const char*>, 4> kWeatherDoubleFormats{{
    {Settings::kRadarAddressFormatVariable,
     "/radar.png?south={0}&north={1}&west={2}&east={3}&width={4}&height={5}"},
    {Settings::kConditionsAddressFormatVariable, "/conditions/{0}.xml"},
    {Settings::kForecastAddressFormatVariable, "/forecast/{0}/{1}.json"},
    {Settings::kObservationAddressFormatVariable, "/observation/{0}/{1}.json"},
}};

// `weather` has the double's Url(path).
template <class Double>
void PointWeatherFeedsAt(const Double& weather) {
  for (const auto& [variable, path] : kWeatherDoubleFormats)
    ::setenv(variable, weather.Url(path).c_str(), 1);
}

inline void UnsetWeatherFeeds() {
  for (const auto& [variable, path] : kWeatherDoubleFormats) ::unsetenv(variable);
}
