#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "PeakMemory.h"

#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// What a case of hostile input may take: CPU seconds and megabytes of address space beyond what
// the process holds when it starts. A sanitized or unoptimised build runs several times slower,
// and the sanitizers reserve address space of their own: there the CPU budget is scaled and the
// memory one left to the CPU one.
struct Budget {
  int cpuSeconds = 1;
  long megabytes = 150;
};

namespace within_budget {

#ifdef NDEBUG
constexpr int kSlowdown = 1;
#else
constexpr int kSlowdown = 10;
#endif

inline long AddressSpaceKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

}  // namespace within_budget

// Runs `work` in a child process of its own under rlimits, so that a case whose bound is gone
// fails within seconds instead of taking the machine's memory and time. Succeeds when the child
// ran to its end; a failed expectation in it fails it too.
template <typename Work>
testing::AssertionResult WithinBudget(Work&& work, Budget budget = {}) {
  const bool sanitized = kUnderAddressSanitizer || kUnderThreadSanitizer;
  const int cpu = budget.cpuSeconds * (sanitized ? 10 : within_budget::kSlowdown);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return testing::AssertionFailure() << "fork failed";
  if (pid == 0) {
    const rlimit cpuLimit{static_cast<rlim_t>(cpu), static_cast<rlim_t>(cpu + 1)};
    ::setrlimit(RLIMIT_CPU, &cpuLimit);
    const long held = within_budget::AddressSpaceKilobytes();
    if (!sanitized && held > 0) {
      const auto bytes = static_cast<rlim_t>(held + budget.megabytes * 1024) * 1024;
      const rlimit memory{bytes, bytes};
      ::setrlimit(RLIMIT_AS, &memory);
    }
    // The child's own expectations, told apart from the parent's before it.
    testing::TestPartResultArray results;
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    int code = 0;
    try {
      work();
      for (int i = 0; i < results.size(); ++i) {
        if (!results.GetTestPartResult(i).failed()) continue;
        std::fprintf(stderr, "%s\n", results.GetTestPartResult(i).message());
        code = 1;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      code = 2;
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return testing::AssertionSuccess() << seconds << " s of CPU";
  auto failure = testing::AssertionFailure();
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    failure << "killed by signal " << signal
            << (signal == SIGXCPU || signal == SIGKILL ? " (past its CPU budget)" : "");
  } else if (WEXITSTATUS(status) == 2) {
    failure << "out of memory (past its budget of " << budget.megabytes << " MB)";
  } else {
    failure << "an expectation failed in it";
  }
  return failure << " after " << seconds << " s of CPU";
}
