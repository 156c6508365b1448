#include "app/Entry.h"

#include <signal.h>

#include <cstring>
#include <iostream>
#include <string>

#include "app/Application.h"
#include "foundation/MainLoop.h"
#include "graphics/PdfRenderer.h"
#include "map/MKMapView.h"
#include "ui/DesktopHost.h"
#include "ui/ScriptDriver.h"
#include "ui/UIApplication.h"

namespace {

constexpr const char* kUsage = "usage: fieldapp [--headless | --script FILE [--window]]\n";

int NoWindow(const ui::NoDisplayError& e, const char* headless) {
  std::cerr << "fieldapp: " << e.what()
            << "\nfieldapp: run it on a desktop, or without a window: " << headless << "\n";
  return 2;
}

// The app in a desktop window: started as usual, then shown and run by the window's host.
int RunInWindow(char* argv0) {
  try {
    ui::DesktopHost::CheckDisplay();
  } catch (const ui::NoDisplayError& e) {
    return NoWindow(e, "fieldapp --headless");
  }
  auto& app = UIApplication::sharedApplication();
  app.setRunsMainLoop(false);
  char* appArgs[] = {argv0, nullptr};
  if (int status = Application::Main(1, appArgs); status != 0) return status;
  ui::DesktopHost host(app.keyWindow());
  host.Run();
  return 0;
}

int Run(int argc, char* argv[]) {
  // Before the script runs: its device-position commands may come before `start`.
  map::RegisterMapClasses();
  if (argc == 1) return RunInWindow(argv[0]);
  if (argc == 2 && std::strcmp(argv[1], "--headless") == 0) {
    char* appArgs[] = {argv[0], nullptr};
    return Application::Main(1, appArgs);
  }
  if (argc == 3 && std::strcmp(argv[1], "--script") == 0) {
    // The script's `start` runs the app's entry; the driver then owns the main loop.
    char* appArgs[] = {argv[0], nullptr};
    return ui::RunScript(argv[2], [&] { return Application::Main(1, appArgs); });
  }
  if (argc == 4 && std::strcmp(argv[1], "--script") == 0 && std::strcmp(argv[3], "--window") == 0) {
    char* appArgs[] = {argv[0], nullptr};
    try {
      return ui::RunScriptInWindow(argv[2], [&] { return Application::Main(1, appArgs); });
    } catch (const ui::NoDisplayError& e) {
      return NoWindow(e, "fieldapp --script FILE");
    }
  }
  std::cerr << kUsage;
  return 2;
}

}  // namespace

void FieldappMain(int argc, char* argv[]) {
  // A launcher may leave SIGCHLD ignored, and then the kernel reaps the app's children itself:
  // how a renderer failed (its exit status, a limit it ran into) could never be had, for the log
  // nor for telling a page that ran into the limits from one that may come on a second try.
  signal(SIGCHLD, SIG_DFL);
  const int status = Run(argc, argv);
  // A render under way is not waited for.
  gfx::PdfRenderer::StopAll();
  // Quitting ends the app at once: requests under way are ended, and background work still
  // running after a short grace is left behind, not awaited.
  fdn::ExitProcess(status);
}
