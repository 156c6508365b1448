#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Prints as the console reporter does and keeps each benchmark's real time per iteration (in
// its own unit), so that a bench can print its ratios to its floors once all have run.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[run.run_name.args][run.run_name.function_name] = run.GetAdjustedRealTime();
        cpuTimes_[run.run_name.args][run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
  }

  // The time of the benchmark of this name (and argument text, e.g. "10000"), if it ran.
  std::optional<double> Time(const std::string& name, const std::string& args = "") const {
    return Find(times_, name, args);
  }
  // Its CPU time per iteration: the benchmark's thread, or the process's where it asked for that.
  std::optional<double> CpuTime(const std::string& name, const std::string& args = "") const {
    return Find(cpuTimes_, name, args);
  }
  // The argument texts that ran, for benches with arguments.
  std::vector<std::string> Args() const {
    std::vector<std::string> args;
    for (const auto& entry : times_) args.push_back(entry.first);
    return args;
  }

 private:
  using Table = std::map<std::string, std::map<std::string, double>>;
  static std::optional<double> Find(const Table& table, const std::string& name,
                                    const std::string& args) {
    const auto byArgs = table.find(args);
    if (byArgs == table.end()) return std::nullopt;
    const auto found = byArgs->second.find(name);
    if (found == byArgs->second.end()) return std::nullopt;
    return found->second;
  }

  Table times_;
  Table cpuTimes_;
};

// The middle value (the upper one of an even count); 0 for none. A run the shared machine
// preempted moves a median little, a mean much.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// A bench's main after its own set-up: runs the benchmarks the command line picks, then prints
// their ratios from the times they took. With several passes, the picked benchmarks run that
// many times over and the ratios are printed after each pass.
inline int RunBenchmarksThenRatios(int argc, char** argv, void (*printRatios)(const TimesReporter&),
                                   int passes = 1) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int pass = 1; pass <= passes; ++pass) {
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (passes > 1) std::cout << "pass " << pass << " of " << passes << ":\n";
    printRatios(reporter);
  }
  benchmark::Shutdown();
  return 0;
}
