#pragma once

#include <array>

#include "shell/SplitViewController.h"

// Where the screen classes meet the shell. The shell knows no screen class; this unit
// (Screens.cpp) is the one place that includes the screens' headers, registers their classes
// with the storyboard registry and hands the shell the table that builds them.
//
// ScreenTable() has one row per SplitViewController::ScreenIndex, at that index (checked when
// Screens.cpp compiles).
const std::array<ScreenEntry, kScreenCount>& ScreenTable();

// Registers every class a storyboard of the app may name (the app delegate, the root controller,
// the shell and the screens) and hands the shell its screens. Idempotent; called before the
// application starts.
void RegisterAppClasses();
