/*
 * Writes location files into a folder of the test's own, imports them through the loader into a
 * real store, and checks the stored rows together with what the import printed. The fixture steers
 * the loader through environment variables, so a test changes its input by rewriting the file or
 * pointing the variable elsewhere. Lines are built from one valid location, which lets a test vary
 * a single column and blame that column for the outcome. Faults are reported on standard output,
 * so empty output is itself an assertion that nothing was skipped.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "data/LocationLoader.h"
#include "data/LocationStore.h"
#include "foundation/Folders.h"
#include "settings/Settings.h"
#include "system/Culture.h"

namespace {

namespace fs = std::filesystem;

// 19 columns: the given values first, the rest filled with a plain location's values.
std::string Line(std::initializer_list<std::string> leading) {
  // Tests address columns by index from zero: 2 is the name, 11 the latitude, 12 the longitude,
  // and 13 to 18 are the six category flags.
  static const std::string plain[] = {"201",
                                      "Grain",
                                      "Ames Elevator",
                                      "100 Elevator Rd",
                                      "",
                                      "Ames",
                                      "IA",
                                      "50010",
                                      "515-555-0100",
                                      "515-555-0200",
                                      "Mon-Fri",
                                      "42.0308",
                                      "-93.6319",
                                      "1",
                                      "0",
                                      "0",
                                      "0",
                                      "0",
                                      "1"};
  std::string line;
  std::size_t i = 0;
  // The counter runs on into the next loop, which starts at the first column not given. With more
  // than 19 values that loop adds nothing and the extras stay, which is how a test gets a
  // twentieth column.
  for (const auto& value : leading) line += (i++ ? "\t" : "") + value;
  for (; i < std::size(plain); ++i) line += (i ? "\t" : "") + plain[i];
  return line;
}

// A line whose column `index` holds `value` and the others the plain location's.
std::string LineWith(std::size_t index, const std::string& value) {
  std::string line = Line({});
  std::size_t start = 0;
  // Each step passes one tab and lands on the next column's first character. The index must be at
  // most 18: a failed find gives npos, and npos + 1 wraps to 0, which would replace the first
  // column instead.
  for (std::size_t i = 0; i < index; ++i) start = line.find('\t', start) + 1;
  const std::size_t end = line.find('\t', start);
  // The last column has no tab after it, so there the replacement runs to the end of the line.
  return line.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
}

const std::string kHeader =
    "Branch\tDivision\tName\tAddress1\tAddress2\tCity\tState\tZip\tPhone\t"
    "Fax\tHours\tLatitude\tLongitude\tAgronomy\tFeed\tEnergy\tRetail\t"
    "Office\tGrain";

// Each test gets its own data folder and location file; the store starts empty.
class LocationLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable string and holds
    // the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "fieldapp-loader-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    file_ = root_ / "locations.txt";
    // Set before the folders are made and the store is opened, so that both use the test's own
    // folder.
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    // Just the path is set here. Until a test calls WriteFile there is no file, and an import
    // meets a missing one.
    setenv(Settings::kLocationFilePathVariable, file_.c_str(), 1);
    fdn::Folders::EnsureStandard();
    // Kept for TearDown, because a culture set by one test would otherwise carry over into the
    // next.
    locale_ = sys::Culture::CurrentName();
    ::testing::internal::CaptureStdout();
    store_ = std::make_unique<LocationStore>(true);
    ::testing::internal::GetCapturedStdout();
  }

  void TearDown() override {
    // The store is closed first, while its folder still exists.
    store_.reset();
    sys::Culture::SetCurrent(locale_);
    unsetenv(Settings::kLocationFilePathVariable);
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }

  void WriteFile(const std::string& content) {
    // Binary mode keeps carriage returns and stray bytes exactly as given. The temporary stream
    // closes at the end of the statement, so the content is written out before an import reads it.
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << content;
  }

  // Imports the file; returns what the import wrote to standard output.
  std::string Import() {
    ::testing::internal::CaptureStdout();
    try {
      LocationLoader().ImportLocations(*store_);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      // The capture is ended on this path too, since GoogleTest allows one capture of standard
      // output at a time and the next one would abort the run.
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }

  // For a line that should be accepted without a report. An import replaces the earlier rows, so
  // repeated calls in one test still find a single row. A fatal assertion cannot be used in a
  // function that returns a value, hence the blank record when there is no row.
  LocationRecord ImportOne(const std::string& line) {
    WriteFile(line + "\n");
    EXPECT_EQ(Import(), "");
    const auto rows = store_->GetAll();
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? LocationRecord{} : rows[0];
  }

  fs::path root_, file_;
  std::string locale_;
  std::unique_ptr<LocationStore> store_;
};

TEST_F(LocationLoaderTest, HeaderOnlyMissingAndEmptyFilesLeaveTheTableEmpty) {
  // The row saved beforehand shows that the import empties the table, even with no file to read.
  ASSERT_EQ(store_->Save(LocationRecord{}), 1);
  EXPECT_EQ(Import(), "");
  EXPECT_TRUE(store_->GetAll().empty());

  for (const std::string& content : {kHeader + "\n", std::string()}) {
    ASSERT_EQ(store_->Save(LocationRecord{}), 1);
    WriteFile(content);
    EXPECT_EQ(Import(), "");
    EXPECT_TRUE(store_->GetAll().empty());
  }
}

TEST_F(LocationLoaderTest, ImportsEveryLocationLineInFileOrderSkippingEachHeader) {
  // The second header stands in the middle, so it has to be known by its content and not by its
  // position.
  WriteFile(kHeader + "\n" + LineWith(2, "First") + "\n" + kHeader + "\n" + LineWith(2, "Second") +
            "\n");
  EXPECT_EQ(Import(), "");
  const auto rows = store_->GetAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Name, "First");
  EXPECT_EQ(rows[1].Name, "Second");
  EXPECT_LT(rows[0].Id, rows[1].Id);

  // A second import empties the table first.
  EXPECT_EQ(Import(), "");
  EXPECT_EQ(store_->GetAll().size(), 2u);
}

TEST_F(LocationLoaderTest, FillsEveryStoredColumn) {
  const auto r = ImportOne(Line({"301",
                                 "Feed",
                                 "Boone Feed Mill",
                                 "237 Main St",
                                 "Suite 2",
                                 "Boone",
                                 "IA",
                                 "50036",
                                 "515-555-0101",
                                 "fax",
                                 "hours",
                                 "42.0597",
                                 "-93.8802",
                                 "0",
                                 "2",
                                 "-1",
                                 "0",
                                 "1",
                                 "0",
                                 "ignored twentieth column"}));
  EXPECT_EQ(r.Field02, "301");
  EXPECT_EQ(r.Field03, "Feed");
  EXPECT_EQ(r.Name, "Boone Feed Mill");
  EXPECT_EQ(r.Address, "237 Main St, Suite 2");
  EXPECT_EQ(r.City, "Boone");
  EXPECT_EQ(r.State, "IA");
  EXPECT_EQ(r.ZipCode, "50036");
  EXPECT_EQ(r.PhoneNumber, "515-555-0101");
  EXPECT_EQ(r.Coordinate, CLLocationCoordinate2DMake(42.0597, -93.8802));
  // The flags read 0, 2, -1, 0, 1, 0. Both 2 and -1 come out true, so the rule is "not zero"
  // rather than "equal to one".
  EXPECT_EQ((std::vector<bool>{r.Category1, r.Category2, r.Category3, r.Category4, r.Category5,
                               r.Category6}),
            (std::vector<bool>{false, true, true, false, true, false}));
}

TEST_F(LocationLoaderTest, AddressRuleAndPlaceholders) {
  EXPECT_EQ(ImportOne(Line({"1", "d", "n", "12 Mill Rd", ""})).Address, "12 Mill Rd");
  EXPECT_EQ(ImportOne(Line({"1", "d", "n", "12 Mill Rd", "(none)"})).Address, "12 Mill Rd");
  // A second address line is joined with a comma even when the first reads as empty, while an
  // empty or "(none)" second line adds nothing.
  EXPECT_EQ(ImportOne(Line({"1", "d", "n", "(none)", "PO Box 4"})).Address, ", PO Box 4");

  // Thirteen placeholders reach up to the longitude and leave the flags at their plain values. A
  // coordinate of "(none)" reads as 0, whereas an empty longitude gets its line skipped in the
  // faulty-lines test.
  const auto r =
      ImportOne(Line({"(none)", "(none)", "(none)", "(none)", "(none)", "(none)", "(none)",
                      "(none)", "(none)", "(none)", "(none)", "(none)", "(none)"}));
  for (const auto& text :
       {*r.Field02, *r.Field03, *r.Name, r.Address, r.City, r.State, r.ZipCode, r.PhoneNumber})
    EXPECT_EQ(text, "");
  EXPECT_EQ(r.Coordinate, CLLocationCoordinate2DMake(0, 0));
  // The comparison is exact.
  EXPECT_EQ(ImportOne(LineWith(2, "(None)")).Name, "(None)");
}

// The file is data, not something a person typed: its numbers read alike under every locale.
TEST_F(LocationLoaderTest, NumbersAreReadInTheInvariantFormUnderEveryLocale) {
  for (const char* locale : {"en_US", "de_DE", "fr_FR"}) {
    SCOPED_TRACE(locale);
    sys::Culture::SetCurrent(locale);
    // Spaces around a number and a leading plus are accepted, and "-0" is still zero, so its flag
    // is false.
    const auto r = ImportOne(Line(
        {"1", "d", "n", "a", "", "c", "s", "z", "p", "f", "h", "41.5", " -93.25 ", "+1", "-0"}));
    EXPECT_EQ(r.Coordinate, CLLocationCoordinate2DMake(41.5, -93.25));
    EXPECT_TRUE(r.Category1);
    EXPECT_FALSE(r.Category2);
    // Neither a decimal comma nor a group separator is part of the form.
    for (const char* latitude : {"41,5", "1,041.5", "1.041,5", "4 1.5"}) {
      // The import above left a row, so the empty table also shows that a file without one good
      // line still replaces what was there.
      WriteFile(LineWith(11, latitude) + "\n");
      EXPECT_NE(Import().find("line 1:"), std::string::npos) << latitude;
      EXPECT_TRUE(store_->GetAll().empty()) << latitude;
    }
  }
}

TEST_F(LocationLoaderTest, FaultyLinesAreSkippedWithOneLineNamingThemAndTheRestImported) {
  // The mixed line ends make the numbering depend on CR LF, LF and a lone CR each ending one line.
  // The 40000 stands in a flag column, which takes 2 and -1 elsewhere but not this.
  WriteFile("\xEF\xBB\xBF" + kHeader + "\r\n" +   // 1: header after a BOM
            LineWith(2, "Good one") + "\r\n" +    // 2
            "short\tline\n" +                     // 3
            LineWith(11, "north") + "\n" +        // 4
            LineWith(12, "") + "\r" +             // 5
            LineWith(15, "40000") + "\n" +        // 6
            "\n" +                                // 7
            LineWith(2, "Caf\xE9 \xFF") + "\r" +  // 8
            LineWith(2, "Last, no line end"));    // 9
  const std::string output = Import();
  for (const char* line : {"line 3:", "line 4:", "line 5:", "line 6:", "line 7:"})
    EXPECT_NE(output.find(line), std::string::npos) << line << " in:\n" << output;
  // One line feed per report: five faults, and nothing said about the header or the three good
  // lines.
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 5) << output;

  const auto rows = store_->GetAll();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Name, "Good one");
  // Neither byte is valid UTF-8 where it stands. Each becomes one replacement character and the
  // line is kept.
  EXPECT_EQ(rows[1].Name, "Caf\uFFFD \uFFFD");
  EXPECT_EQ(rows[2].Name, "Last, no line end");
}

TEST_F(LocationLoaderTest, PositionsOffTheGlobeAreSkippedLikeLinesThatDoNotRead) {
  struct Case {
    std::size_t column;
    const char* value;
  };
  // NaN needs its own case: it compares false with both bounds, so a test for "below -90 or above
  // 90" would let it through.
  const Case off[] = {{11, "1000"}, {11, "-90.0001"}, {11, "1e308"},  {11, "NaN"},
                      {11, "inf"},  {12, "180.5"},    {12, "-1e308"}, {12, "-Infinity"}};
  std::string content = LineWith(2, "First") + "\n";
  for (const Case& c : off) content += LineWith(c.column, c.value) + "\n";
  // The globe's edges themselves are places.
  content += Line({"9", "Grain", "Pole", "", "", "", "", "", "", "", "", "90", "-180"}) + "\n";
  WriteFile(content);
  const std::string output = Import();
  for (std::size_t i = 0; i < std::size(off); ++i) {
    const std::string line = "line " + std::to_string(i + 2) + ":";
    EXPECT_NE(output.find(line), std::string::npos) << off[i].value << " in:\n" << output;
  }
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), std::ssize(off)) << output;
  const auto rows = store_->GetAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Name, "First");
  EXPECT_EQ(rows[1].Coordinate, CLLocationCoordinate2DMake(90, -180));
}

TEST_F(LocationLoaderTest, LinesPastTheLimitAreCountedAsTheImportEndsThem) {
  // Line ends as the import reads them: LF, CR and CR LF each end one line.
  const std::pair<std::string, std::int64_t> files[] = {
      {"", 0}, {"a", 1}, {"a\n", 1}, {"a\r\nb", 2}, {"a\rb\rc\n", 3}, {"\n\n\n", 3}};
  for (const auto& [content, lines] : files) {
    // The answer must flip between these two limits. "a\r\nb" has 2 lines, so limit 1 gives true
    // and limit 2 false; counting CR LF twice would make 3 and fail at limit 2.
    for (std::int64_t limit : {lines - 1, lines}) {
      if (limit < 0) continue;
      // Counting consumes the stream, so each limit gets a new one.
      std::istringstream in(content);
      EXPECT_EQ(LocationLoader::HasMoreLinesThan(in, limit), lines > limit)
          << "limit " << limit << " for " << ::testing::PrintToString(content);
    }
  }
}

TEST_F(LocationLoaderTest, ALineLongerThanTheLimitIsSkippedWithItsNumber) {
  // The line with an empty name gives the size of everything else, and the name is then padded to
  // fill exactly the remaining bytes. The line feed is not counted, as this line is still
  // imported.
  const std::string atLimit = LineWith(2, "");
  const std::string longest =
      LineWith(2, std::string(LocationLoader::MaximumLineBytes - atLimit.size(), 'n'));
  ASSERT_EQ(longest.size(), LocationLoader::MaximumLineBytes);
  // "After" arriving intact, with a single report, shows that the overlong line is passed over up
  // to its end and not read on as further lines.
  WriteFile(longest + "\n" + LineWith(2, std::string(1'000'000, 'n')) + "\n" +
            LineWith(2, "After") + "\n");
  EXPECT_EQ(Import(), "Location file line 2: longer than 4096 bytes; line skipped.\n");
  const auto rows = store_->GetAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Name, std::string(LocationLoader::MaximumLineBytes - atLimit.size(), 'n'));
  EXPECT_EQ(rows[1].Name, "After");
}

// What the start-up check refuses but may take the file's place later: read as no locations at
// once, never waited on (a FIFO with no writer) or read without end (a device).
TEST_F(LocationLoaderTest, OnlyARegularFileOfBoundedSizeIsImported) {
  const fs::path fifo = root_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path large = root_ / "large.txt";
  {
    std::ofstream out(large, std::ios::binary);
    out << LineWith(2, "Too many bytes") << "\n";
  }
  // Growing the file keeps its valid first line, so an import that read up to the limit would
  // store that row. One byte too many must prevent reading altogether.
  fs::resize_file(large, LocationLoader::MaximumFileBytes + 1);
  const std::string paths[] = {fifo.string(), root_.string(), "/dev/zero", large.string()};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    ASSERT_EQ(store_->Save(LocationRecord{}), 1);
    setenv(Settings::kLocationFilePathVariable, path.c_str(), 1);
    EXPECT_EQ(Import(), "Location file: not a regular file of at most 4194304 bytes; not read.\n");
    EXPECT_TRUE(store_->GetAll().empty());
  }
}

TEST_F(LocationLoaderTest, AFailedImportLeavesTheRowsThereWere) {
  WriteFile(LineWith(2, "Kept") + "\n");
  EXPECT_EQ(Import(), "");
  // The new file's rows go in, then the store fails: none of them stays, and the old row does.
  WriteFile(LineWith(2, "New one") + "\n" + LineWith(2, "New two") + "\n");
  int saved = 0;
  // Calls the store and the reader directly, because the failure has to strike inside the
  // replacement, after rows have already been saved.
  EXPECT_THROW(store_->ReplaceAll([&](const LocationStore::RecordSink& save) {
    std::istringstream in(LineWith(2, "New one") + "\n" + LineWith(2, "New two") + "\n");
    LocationLoader::ReadLocations(in, [&](const LocationRecord& record) {
      save(record);
      if (++saved == 2) throw std::runtime_error("disk full");
    });
  }),
               std::runtime_error);
  EXPECT_EQ(saved, 2);
  auto rows = store_->GetAll();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Name, "Kept");
  // The same two rows now import normally, so the failed replacement left the store usable.
  EXPECT_EQ(Import(), "");
  rows = store_->GetAll();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Name, "New two");
}

TEST_F(LocationLoaderTest, TheBundledFileHoldsFortyLocationsInTheirStatesUnderEveryLocale) {
  // Without the variable the loader falls back to the bundled file.
  unsetenv(Settings::kLocationFilePathVariable);
  for (const char* locale : {"de_DE", "fr_FR"}) {
    sys::Culture::SetCurrent(locale);
    EXPECT_EQ(Import(), "") << locale;
    const auto rows = store_->GetAll();
    ASSERT_EQ(rows.size(), 40u) << locale;
    EXPECT_EQ(rows.front().Coordinate, CLLocationCoordinate2DMake(42.0308, -93.6319)) << locale;
  }
  sys::Culture::SetCurrent("en_US");
  EXPECT_EQ(Import(), "");
  const auto rows = store_->GetAll();
  ASSERT_EQ(rows.size(), 40u);
  std::set<int> mixes;
  for (const auto& r : rows) {
    EXPECT_TRUE(r.State == "IA" || r.State == "IL" || r.State == "NE") << *r.Name;
    // These bounds also catch swapped columns or a longitude that lost its minus sign.
    EXPECT_GT(r.Coordinate.latitude, 39) << *r.Name;
    EXPECT_LT(r.Coordinate.latitude, 44) << *r.Name;
    EXPECT_GT(r.Coordinate.longitude, -100) << *r.Name;
    EXPECT_LT(r.Coordinate.longitude, -87) << *r.Name;
    // Packs the flags into one number, Category1 as bit 0 up to Category6 as bit 5; Category1 and
    // Category3 alone give 1 + 4 = 5.
    mixes.insert(r.Category1 | r.Category2 << 1 | r.Category3 << 2 | r.Category4 << 3 |
                 r.Category5 << 4 | r.Category6 << 5);
  }
  // Forty distinct numbers for forty rows mean that no two locations share a mix of categories,
  // and the absence of 0 that each has at least one.
  EXPECT_EQ(mixes.size(), 40u);
  EXPECT_EQ(mixes.count(0), 0u);
}

}  // namespace
