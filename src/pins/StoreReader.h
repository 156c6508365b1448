#pragma once

#include <functional>
#include <memory>
#include <string_view>

class LocationStore;
class UIAlertView;

// How a map screen uses the location store: a failure of the store (a file another program
// holds locked, one that is no database) never ends the app. The cause goes to standard error,
// and once the screen is in use the person gets an alert saying the locations could not be
// loaded; the screen keeps what it showed, and its next use of the store tries again, the
// import of the location file first when that failed (the store says so, for every screen).
// Main thread.
class StoreReader {
 public:
  static constexpr const char* AlertTitle = "Locations";
  static constexpr const char* AlertText =
      "The locations could not be loaded just now. Please try again in a moment.";
  static constexpr const char* AlertButtonTitle = "OK";

  // Runs the store operation; false when it failed (reported as above). `what` names the
  // operation in the report on standard error.
  bool Try(std::string_view what, const std::function<void()>& operation);
  // Imports the location file into the store (LocationLoader); false when that failed, the
  // import then pending in the store.
  bool Import(LocationStore& store);
  // Try, after the store's pending import if there is one; false, nothing read, when either
  // failed.
  bool TryRead(LocationStore& store, std::string_view what, const std::function<void()>& read);
  // Whether a failure shows the alert: not while the screen is built at start-up, out of the
  // person's sight.
  void set_ShowsAlert(bool on) { ShowsAlert = on; }

 private:
  bool ShowsAlert = false;
  // The alert still on screen: one visit's failures show one alert.
  std::weak_ptr<UIAlertView> Shown;
};
