/*
 * Tries out the settings and turns each failure into one line of text. Problems() drives it: it
 * reads a value, passes it to the parser, filler or file reader for that kind of setting, and
 * collects what the helpers report. A helper answers with an empty string when the value is
 * usable, and the collecting step drops those, so callers need no branch of their own. Bad
 * endpoints and malformed placeholders arrive as exceptions and are caught here, so one wrong
 * setting does not keep the later ones from being checked.
 */
#include "app/SettingsCheck.h"

#include <fmt/format.h>

#include <cstdlib>
#include <exception>
#include <span>
#include <sstream>
#include <string_view>

#include "data/LocationLoader.h"
#include "foundation/NSURL.h"
#include "foundation/RegularFile.h"
#include "service/ServiceClientFactory.h"
#include "settings/Settings.h"
#include "system/Exceptions.h"

namespace {

// The value as it can stand in one line of a message.
std::string Shown(std::string_view value) {
  std::string out = "'";
  // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there, pass as a
  // control character and be replaced.
  for (char c : value) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return out + "'";
}

// Unset and set-to-empty both give "", since a std::string must not be built from the null that
// getenv returns.
std::string ValueOf(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

bool IsWebAddress(std::string_view text) {
  auto url = NSURL::URLWithString(text);
  return url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty();
}

// The reader is kept as a function pointer, so the setting is read when the check runs. The
// placeholder count may not exceed the six samples in FormatProblem.
struct AddressFormat {
  const char* variable;
  std::string (*read)();
  int placeholders;
};

// Each format filled with as many sample values as it takes must give an http or https address.
const AddressFormat kAddressFormats[] = {
    {Settings::kBidsPageAddressFormatVariable, &Settings::BidsPageAddressFormat, 4},
    {Settings::kMarketsPageAddressFormatVariable, &Settings::MarketsPageAddressFormat, 3},
    {Settings::kConditionsAddressFormatVariable, &Settings::ConditionsAddressFormat, 1},
    {Settings::kForecastAddressFormatVariable, &Settings::ForecastAddressFormat, 2},
    {Settings::kObservationAddressFormatVariable, &Settings::ObservationAddressFormat, 2},
    {Settings::kPositionForecastAddressFormatVariable, &Settings::PositionForecastAddressFormat, 2},
    {Settings::kRadarAddressFormatVariable, &Settings::RadarAddressFormat, 6},
    {Settings::kTemperatureHistoryAddressFormatVariable, &Settings::TemperatureHistoryAddressFormat,
     4},
};

std::string FormatProblem(const AddressFormat& format) {
  const std::string text = format.read();
  // Filled by the code that fills it at use, with exactly as many values as the app gives: a
  // placeholder past them, or one it does not take, would fail at every request.
  const std::string_view samples[] = {"1", "2", "3", "4", "5", "6"};
  std::string address;
  try {
    address = Settings::FillAddress(
        text,
        std::span<const std::string_view>(samples, static_cast<std::size_t>(format.placeholders)));
  } catch (const sys::FormatException&) {
    // Doubled braces print as one, so a format taking 4 values is described as {0} to {3}.
    return fmt::format("{} is not an address format with placeholders {{0}} to {{{}}}", Shown(text),
                       format.placeholders - 1);
  }
  // Judged after filling, because the placeholders may be part of the address itself.
  if (!IsWebAddress(address)) return Shown(text) + " does not make an http or https address";
  return {};
}

// A file a setting names: only a regular file of at most `limit` bytes is read (a FIFO would hold
// the start for good, a device or a folder read as endless or empty).
std::string FileProblem(const std::string& path, const fdn::RegularFile& file, std::size_t limit) {
  using Outcome = fdn::RegularFile::Outcome;
  switch (file.outcome) {
    case Outcome::Read:
      return {};
    case Outcome::Unreadable:
      return "there is no readable file " + Shown(path);
    case Outcome::NotRegular:
      return Shown(path) + " is not a regular file";
    case Outcome::TooLarge:
      return fmt::format("the file {} has more than {} bytes", Shown(path), limit);
  }
  // Reached only by a value outside the enumerators; each listed outcome has returned above.
  return {};
}

}  // namespace

std::vector<std::string> SettingsCheck::Problems() {
  std::vector<std::string> problems;
  // Adds the variable's name in front and the full stop behind, so problem texts must come without
  // one.
  auto add = [&](const char* variable, const std::string& problem) {
    if (!problem.empty()) problems.push_back(std::string(variable) + ": " + problem + ".");
  };
  for (int i = 0; i < 3; ++i) {
    const std::string url = Settings::AccountServiceUrl(i);
    try {
      // The endpoint is built only to see whether it throws; the result is discarded.
      ServiceClientFactory::MakeEndpoint(url);
      continue;
    } catch (const std::exception& e) {
      std::string why = e.what();
      // Drops one closing full stop, as add() appends its own: "bad port." would otherwise end in
      // two.
      if (!why.empty() && why.back() == '.') why.pop_back();
      add(Settings::kAccountServiceUrlVariables[i], Shown(url) + ": " + why);
    }
  }
  const std::string authorities = Settings::ExtraAuthoritiesFile();
  // An empty path means no extra file is configured, so nothing is read.
  if (!authorities.empty())
    add(Settings::kExtraAuthoritiesFileVariable,
        FileProblem(
            authorities,
            fdn::RegularFile::Read(authorities, Settings::kLargestExtraAuthoritiesFileBytes),
            Settings::kLargestExtraAuthoritiesFileBytes));
  for (const auto& format : kAddressFormats) add(format.variable, FormatProblem(format));
  const std::string locations = LocationLoader::LocationFilePath();
  // One read serves both the outcome check and the line count below, so both judge the same bytes.
  const auto file = LocationLoader::ReadLocationFile();
  std::string problem = FileProblem(locations, file, LocationLoader::MaximumFileBytes);
  if (problem.empty()) {
    std::istringstream lines(file.bytes);
    if (LocationLoader::HasMoreLinesThan(lines, LocationLoader::MaximumLines))
      problem = fmt::format("the file {} has more than {} lines", Shown(locations),
                            LocationLoader::MaximumLines);
  }
  add(Settings::kLocationFilePathVariable, problem);
  const std::pair<const char*, double> degrees[] = {{Settings::kFallbackLatitudeVariable, 90},
                                                    {Settings::kFallbackLongitudeVariable, 180}};
  for (const auto& [variable, limit] : degrees) {
    const std::string value = ValueOf(variable);
    // The raw text is fetched so that the message can quote it; an empty one counts as not set and
    // is skipped.
    if (value.empty() || Settings::Degrees(value, limit)) continue;
    add(variable, fmt::format("{} is not a number of degrees between -{} and {}", Shown(value),
                              limit, limit));
  }
  const std::string timeout = ValueOf(Settings::kServiceTimeoutVariable);
  if (!timeout.empty() && !Settings::Seconds(timeout))
    add(Settings::kServiceTimeoutVariable,
        Shown(timeout) + " is not a number of seconds from 1 up to 600");
  return problems;
}
