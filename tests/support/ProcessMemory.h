#pragma once

#include <fstream>
#include <string>

// Whether AddressSanitizer instruments this build: its shadow memory and quarantine of freed
// blocks hold hundreds of megabytes of their own, so a bound on the peak says nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMemoryIsInstrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakMemoryIsInstrumented = true;
#else
constexpr bool kPeakMemoryIsInstrumented = false;
#endif
#else
constexpr bool kPeakMemoryIsInstrumented = false;
#endif

// The most memory this process has held resident since it started (the kernel's high-water
// mark), in bytes; 0 where the kernel does not say.
inline long long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}
