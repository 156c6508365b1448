#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIStoryboard.h"

class UIViewController;
class SplitViewController;
class MapController;
class WeatherMapController;

// Where the screen classes meet the shell. The shell knows its screens only by forward
// declaration; this unit (Screens.cpp) is the one place that includes the screens' headers,
// registers their classes with the storyboard registry and calls their Initialize.
//
// A screen is listed in Screens.cpp either as Built<Class, &SplitViewController::Field>(...),
// once its class exists, or as Pending(...) until then. A pending screen's storyboard class name
// is registered as a plain view controller (with its outlet names, so the storyboards load);
// the shell then finds a controller of another class, stores none, and every operation that
// would use that screen does nothing for it.
struct ScreenEntry {
  // Storyboard identifier, the same in the phone and the pad storyboard.
  std::string Identifier;
  // The custom class the storyboards name for the scene.
  std::string ClassName;
  // Stores the controller in the shell's field when it is of the screen's class; false (and
  // nothing stored) otherwise.
  std::function<bool(SplitViewController& shell, const std::shared_ptr<UIViewController>&)> Store;
  // The screen's Initialize with the shell; empty for a screen with no class of its own.
  std::function<void(SplitViewController& shell)> Initialize;
  // Registers the class (and its outlets) with the storyboard registry; empty when it needs none.
  std::function<void()> Register;
};

// The 13 screens in the order the shell creates them.
const std::vector<ScreenEntry>& ScreenTable();

// Registers every class a storyboard of the app may name: the app delegate, the root controller,
// the shell and the screens. Idempotent; called before the application starts.
void RegisterAppClasses();

// The few calls the shell makes on particular screens, for screens it holds.
void UpdateUserLocationWithZoom(MapController& map);
void ReloadRadarAndOverlays(WeatherMapController& weather);
