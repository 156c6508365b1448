/*
 * Answers system values by name, looking first in a mutex-guarded table of test overrides and then
 * asking uname for the one name it knows.
 */
#include "foundation/SystemInfo.h"

#include <sys/utsname.h>

#include <map>
#include <mutex>

namespace fdn {

namespace {

constexpr std::string_view kMachineName = "hw.machine";

struct Overrides {
  std::mutex mutex;
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, std::optional<std::string>, std::less<>> values;
};

Overrides& TestOverrides() {
  static Overrides overrides;
  return overrides;
}

}  // namespace

std::optional<std::string> SystemInfo::ValueByName(std::string_view name) {
  {
    auto& overrides = TestOverrides();
    std::lock_guard lock(overrides.mutex);
    auto found = overrides.values.find(name);
    // A stored nullopt is an answer too: it hides the real value, whereas a name absent from the
    // table falls through to the system.
    if (found != overrides.values.end()) return found->second;
  }
  if (name != kMachineName) return std::nullopt;
  struct utsname info {};
  if (uname(&info) != 0) return std::nullopt;
  return std::string(info.machine);
}

void SystemInfo::SetValueForTesting(std::string name, std::optional<std::string> value) {
  auto& overrides = TestOverrides();
  std::lock_guard lock(overrides.mutex);
  overrides.values[std::move(name)] = std::move(value);
}

void SystemInfo::ClearValuesForTesting() {
  auto& overrides = TestOverrides();
  std::lock_guard lock(overrides.mutex);
  overrides.values.clear();
}

}  // namespace fdn
