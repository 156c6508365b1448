#pragma once

#include <fstream>
#include <string>

// How far the process's resident memory rose at its peak since this was made, in megabytes; -1
// where the kernel offers no peak to start over. AddressSanitizer keeps freed memory aside and
// tables of its own, so under it the figure says little: callers check kUnderAddressSanitizer.
class PeakMemory {
 public:
  PeakMemory() : start_(Reset()) {}
  long GrowthMegabytes() const {
    const long peak = Field("VmHWM:");
    return start_ < 0 || peak < 0 ? -1 : (peak - start_) / 1024;
  }

 private:
  static long Field(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(name, 0) == 0) return std::stol(line.substr(std::string(name).size()));
    return -1;
  }
  // Writing 5 to clear_refs starts the peak over from what the process holds now.
  static long Reset() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return clear ? Field("VmRSS:") : -1;
  }
  long start_;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
