// The main screen.
#include "ui/UIScreen.h"

#include "ui/UIDevice.h"

// Keeps one shared screen, made on first use, whose size follows the device idiom until bounds are
// set.
UIScreen& UIScreen::mainScreen() {
  static UIScreen screen;
  return screen;
}

CGRect UIScreen::bounds() const {
  if (bounds_) return *bounds_;
  if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad)
    return CGRectMake(0, 0, 768, 1024);
  return CGRectMake(0, 0, 320, 568);
}
