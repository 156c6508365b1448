#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fdn {

// System values by name, as a phone answers them. Known names: "hw.machine", the machine's
// hardware model text (on Linux the machine field of uname, e.g. "x86_64"). Unknown names answer
// nothing. Any thread.
class SystemInfo {
 public:
  static std::optional<std::string> ValueByName(std::string_view name);

  // Tests set the answer for a name; nullopt makes the name answer nothing.
  static void SetValueForTesting(std::string name, std::optional<std::string> value);
  // Back to the system's own answers.
  static void ClearValuesForTesting();
};

}  // namespace fdn
