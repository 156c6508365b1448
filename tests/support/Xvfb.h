#pragma once

#include <sys/types.h>

// An X server of the caller's own (Xvfb) for window tests and benchmarks: started on a display
// number it picks itself, DISPLAY pointed at it once it accepts clients (no fixed wait). It does
// not reset when its last client leaves: a window opened during the reset would find no display.
class Xvfb {
 public:
  // Throws std::runtime_error when Xvfb does not start.
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

 private:
  pid_t pid_ = -1;
};
