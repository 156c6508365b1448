#include <cstring>
#include <iostream>
#include <string>

#include "foundation/MainLoop.h"
#include "map/MKMapView.h"
#include "shell/Application.h"
#include "ui/ScriptDriver.h"

namespace {

constexpr const char* kUsage = "usage: fieldapp [--script FILE]\n";

int Run(int argc, char* argv[]) {
  // Before the script runs: its device-position commands may come before `start`.
  map::RegisterMapClasses();
  if (argc == 1) return Application::Main(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--script") == 0) {
    // The script's `start` runs the app's entry; the driver then owns the main loop.
    char* appArgs[] = {argv[0], nullptr};
    return ui::RunScript(argv[2], [&] { return Application::Main(1, appArgs); });
  }
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int status = Run(argc, argv);
  // Requests still under way must not hold the exit up.
  fdn::ShutdownForExit();
  return status;
}
