#pragma once

#include <string>
#include <vector>

// The start-up check of the settings a deployment sets (Settings.h): each one set to a value
// the app cannot use gets one line naming it, what it holds and what it takes. The app reads
// its settings again wherever it uses them; this only finds the mistakes before anything runs.
class SettingsCheck {
 public:
  // One line per wrong setting, in the order of the README's table; empty when all are usable.
  static std::vector<std::string> Problems();
};
