#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "shell/SplitViewController.h"

class UIViewController;
class MapController;
class WeatherMapController;

// Where the screen classes meet the shell. The shell knows its screens only by forward
// declaration; this unit (Screens.cpp) is the one place that includes the screens' headers,
// registers their classes with the storyboard registry and calls their Initialize.
//
// ScreenTable() has one row per SplitViewController::ScreenIndex, at that index (checked when
// Screens.cpp compiles).
struct ScreenEntry {
  SplitViewController::ScreenIndex Index;
  // Storyboard identifier, the same in the phone and the pad storyboard.
  const char* Identifier;
  // The custom class the storyboards name for the scene.
  const char* ClassName;
  // Stores the controller in the shell's field when it is of the screen's class; false (and
  // nothing stored) otherwise.
  bool (*Store)(SplitViewController& shell, const std::shared_ptr<UIViewController>& controller);
  // The screen's Initialize with the shell; null for a screen with no class of its own.
  void (*Initialize)(SplitViewController& shell);
  // Registers the class (and its outlets) with the storyboard registry; null when it needs none.
  void (*Register)();
};

inline constexpr size_t kScreenCount = static_cast<size_t>(SplitViewController::ScreenIndex::Count);

// The 13 screens, indexed by SplitViewController::ScreenIndex (the order the shell creates them).
const std::array<ScreenEntry, kScreenCount>& ScreenTable();

// Registers every class a storyboard of the app may name: the app delegate, the root controller,
// the shell and the screens. Idempotent; called before the application starts.
void RegisterAppClasses();

// The few calls the shell makes on particular screens, for screens it holds.
void UpdateUserLocationWithZoom(MapController& map);
void ReloadRadarAndOverlays(WeatherMapController& weather);
