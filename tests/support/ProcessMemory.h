#pragma once

#include <fstream>
#include <string>

// The most memory this process has held resident since it started (the kernel's high-water
// mark), in bytes; 0 where the kernel does not say.
inline long long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}
