#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

#include "ui/UIApplication.h"

// Opens links on a Linux desktop. An http, https or mailto address is handed to the desktop's
// opener (xdg-open, looked up on PATH) as its one argument: started directly, never through a
// shell, and only for those schemes. A tel: address shows an alert that names the number, since
// a desktop cannot dial. When no opener is installed, or it fails, an alert says so and the
// address counts as not opened. Main thread; the opener's process is reaped by a main-loop
// timer that runs only while one is under way.
class DesktopURLOpener : public UIURLOpener, public std::enable_shared_from_this<DesktopURLOpener> {
 public:
  static constexpr const char* kOpenerProgram = "xdg-open";
  static constexpr const char* kCannotCallTitle = "Call";
  static constexpr const char* kCannotCallMessage =
      "This computer cannot place calls. Dial %s from a phone.";
  static constexpr const char* kCannotOpenTitle = "Cannot Open Link";
  static constexpr const char* kNoOpenerMessage =
      "No program to open links is installed (xdg-open). The address is %s";
  static constexpr const char* kOpenerFailedMessage = "The desktop could not open %s";
  static constexpr const char* kOkButton = "OK";

  bool canOpenURL(const NSURL& url) override;
  bool openURL(const NSURL& url) override;

 private:
  struct Started {
    pid_t pid;
    std::string address;
  };
  void ShowAlert(const char* title, const char* format, const std::string& text);
  // Reaps the openers that ended; tells of any that failed.
  void Reap();
  void WatchStarted();

  std::vector<Started> started_;
  bool watching_ = false;
};
