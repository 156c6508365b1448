#include "settings/Settings.h"

#include <cstdlib>

#include "system/Exceptions.h"

std::string Settings::AccountServiceUrl(int endpoint) {
  if (endpoint < 0 || endpoint > 2)
    throw sys::ArgumentOutOfRangeException(
        "There are three account service endpoints: 0, 1 and 2.");
  return FromEnvironment(kAccountServiceUrlVariables[endpoint], kDefaultAccountServiceUrl);
}

std::string Settings::BidsPageAddressFormat() {
  return FromEnvironment(kBidsPageAddressFormatVariable, kDefaultBidsPageAddressFormat);
}

std::string Settings::MarketsPageAddressFormat() {
  return FromEnvironment(kMarketsPageAddressFormatVariable, kDefaultMarketsPageAddressFormat);
}

std::string Settings::FromEnvironment(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
  if (value && *value) return value;
  return std::string(fallback);
}
