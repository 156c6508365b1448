#pragma once

// What the benches that run the app share: a scratch folder for its data, and the app launched
// as main launches it.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/Application.h"
#include "shell/SplitViewController.h"
#include "ui/NSBundle.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

// A folder under the temporary one, removed when the bench ends: the app keeps its data in it
// (XDG_DATA_HOME), and reads its bundle from the build.
class BenchScratch {
 public:
  explicit BenchScratch(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / ("fieldapp-" + name)) {
    std::filesystem::create_directories(path_);
    ::setenv("XDG_DATA_HOME", (path_ / "data").c_str(), 1);
    NSBundle::setMainBundlePath(FIELDAPP_BUNDLE);
  }
  ~BenchScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchScratch(const BenchScratch&) = delete;
  BenchScratch& operator=(const BenchScratch&) = delete;

 private:
  std::filesystem::path path_;
};

// Launches the app afresh, leaving its main loop to the bench: the key window, or null when the
// app did not come up.
inline std::shared_ptr<UIWindow> LaunchApp() {
  auto& app = UIApplication::sharedApplication();
  app.resetForTesting();
  app.setRunsMainLoop(false);
  char name[] = "fieldapp";
  char* argv[] = {name, nullptr};
  if (Application::Main(1, argv) != 0) return nullptr;
  return app.keyWindow();
}

// The shell at a window's root, or null.
inline std::shared_ptr<SplitViewController> ShellOf(const std::shared_ptr<UIWindow>& window) {
  return window ? std::dynamic_pointer_cast<SplitViewController>(window->rootViewController())
                : nullptr;
}
