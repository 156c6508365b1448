#pragma once

#include <string>

#include "ui/UIKitTypes.h"

// The device: idiom and system version, both settable for tests and scripted runs.
class UIDevice {
 public:
  static UIDevice& currentDevice();
  UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
  void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { idiom_ = idiom; }
  const std::string& systemVersion() const { return version_; }
  void setSystemVersion(std::string version) { version_ = std::move(version); }
  // The major and minor parts of the version as a number (7.1 -> 7.1), for "iOS 8 or later".
  double systemVersionNumber() const;
  std::string model() const { return idiom_ == UIUserInterfaceIdiom::Pad ? "iPad" : "iPhone"; }

 private:
  UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::Phone;
  std::string version_ = "7.0";
};
