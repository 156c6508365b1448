// LocationStore.Save opens a connection per call, as the store must. This program measures the
// price of that against the floor: the same rows inserted on one connection, in one
// transaction, through one prepared statement. It also measures the start-up import of a
// location file of as many lines (LocationLoader.ImportLocations, one Save per line). All run in
// the same process on the same file. The machine is shared and its load drifts within seconds,
// so one pass can time a measured run and its floor under different loads: the program makes
// several passes, each timing every measured run right beside its floor, prints each pass's
// ratios, and at the end the median ratio of the passes.

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "TimesReporter.h"
#include "data/LocationCommands.h"
#include "data/LocationLoader.h"
#include "data/LocationStore.h"
#include "foundation/Folders.h"
#include "settings/Settings.h"

namespace {

LocationRecord SampleRecord(int i) {
  LocationRecord r;
  // Appended rather than "B" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
  r.Field02 = std::string("B").append(std::to_string(i));
  r.Field03 = "North";
  r.Name = std::string("Location ").append(std::to_string(i));
  r.Address = "12 Mill Road";
  r.City = "Ames";
  r.State = "IA";
  r.ZipCode = "50010";
  r.PhoneNumber = "515-555-0100";
  r.Category1 = i % 2 == 0;
  r.Category6 = i % 3 == 0;
  r.Coordinate = {42.0 + i * 1e-4, -93.6 - i * 1e-4};
  return r;
}

// Each benchmark starts from a freshly reset store and empties it between iterations, so every
// iteration inserts into an empty table.
LocationStore& FreshStore() {
  static LocationStore store(true);
  store.DeleteAll();
  return store;
}

void StoreSave(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  LocationStore& store = FreshStore();
  for (auto _ : state) {
    for (int i = 0; i < rows; ++i) benchmark::DoNotOptimize(store.Save(SampleRecord(i)));
    state.PauseTiming();
    store.DeleteAll();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void Floor(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  LocationStore& store = FreshStore();
  for (auto _ : state) {
    {
      auto connection = OpenLocationConnection(LocationStore::DatabasePath());
      SQLite::Transaction transaction(*connection);
      SQLite::Statement insert(*connection, LocationCommands::Get().Insert);
      for (int i = 0; i < rows; ++i) {
        BindLocation(insert, SampleRecord(i));
        benchmark::DoNotOptimize(insert.exec());
        insert.reset();
      }
      transaction.commit();
    }
    state.PauseTiming();
    store.DeleteAll();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// A location file of `rows` lines holding SampleRecord's values, behind a header line.
std::string WriteLocationFile(int rows) {
  const auto path = std::filesystem::path(getenv("XDG_DATA_HOME")) /
                    ("locations-" + std::to_string(rows) + ".txt");
  std::ofstream file(path, std::ios::trunc);
  file << "Branch\tDivision\tName\tAddress1\tAddress2\tCity\tState\tZip\tPhone\tFax\tHours\t"
          "Latitude\tLongitude\tAgronomy\tFeed\tEnergy\tRetail\tOffice\tGrain\n";
  for (int i = 0; i < rows; ++i) {
    const LocationRecord r = SampleRecord(i);
    file << *r.Field02 << '\t' << *r.Field03 << '\t' << *r.Name << '\t' << r.Address << "\t\t"
         << r.City << '\t' << r.State << '\t' << r.ZipCode << '\t' << r.PhoneNumber << "\t\t\t"
         << r.Coordinate.latitude << '\t' << r.Coordinate.longitude << '\t' << r.Category1
         << "\t0\t0\t0\t0\t" << r.Category6 << '\n';
  }
  return path.string();
}

void Import(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  LocationStore& store = FreshStore();
  setenv(Settings::kLocationFilePathVariable, WriteLocationFile(rows).c_str(), 1);
  for (auto _ : state) LocationLoader().ImportLocations(store);
  unsetenv(Settings::kLocationFilePathVariable);
  state.SetItemsProcessed(state.iterations() * rows);
}

// Registered row count by row count, so that each measured run sits beside its floor in a pass.
BENCHMARK(StoreSave)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Floor)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreSave)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Floor)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kPasses = 5;

// Each pass's ratios, by "rows N: Name".
std::map<std::string, std::vector<double>>& PassRatios() {
  static std::map<std::string, std::vector<double>> ratios;
  return ratios;
}

// Each measured run of this pass against the floor of the same row count.
void AddRatios(const TimesReporter& times) {
  for (const auto& args : times.Args()) {
    const auto floor = times.Time("Floor", args);
    if (!floor || *floor <= 0) continue;
    for (const char* name : {"StoreSave", "Import"}) {
      const auto measured = times.Time(name, args);
      if (!measured) continue;
      const double ratio = *measured / *floor;
      std::cout << "rows " << args << ": " << name << " " << *measured << " ms, floor " << *floor
                << " ms, ratio " << ratio << "\n";
      PassRatios()[std::string("rows ").append(args).append(": ").append(name)].push_back(ratio);
    }
  }
}

void PrintMedians() {
  for (const auto& [label, values] : PassRatios()) {
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    std::cout << label << ": median ratio of " << values.size() << " passes " << Median(values)
              << " (" << *lowest << " to " << *highest << ")\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The store lives in a scratch data folder, never in the user's own.
  std::string scratch = (std::filesystem::temp_directory_path() / "fieldapp-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 1;
  setenv("XDG_DATA_HOME", scratch.c_str(), 1);
  fdn::Folders::EnsureStandard();

  const int status = RunBenchmarksThenRatios(argc, argv, AddRatios, kPasses);
  PrintMedians();
  std::filesystem::remove_all(scratch);
  return status;
}
