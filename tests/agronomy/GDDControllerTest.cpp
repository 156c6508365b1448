// The degree-day calculator and its map picker in the running app, against the weather double
// (or a server answering documents written here) on loopback, on a fixed date.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "WeatherDouble.h"
#include "ZoneScope.h"
#include "agronomy/GDDController.h"
#include "agronomy/GDUMapController.h"
#include "foundation/MainLoop.h"
#include "foundation/testsupport/HostileServer.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "location/CLLocation.h"
#include "location/CLLocationManager.h"
#include "map/MKMapView.h"
#include "settings/Settings.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "system/DateTime.h"
#include "system/Task.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIDatePicker.h"
#include "ui/UIDevice.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"
#include "ui/UIView.h"

namespace {

using Screen = SplitViewController::ScreenIndex;
using sys::Decimal;

// Serves one history document for every range and one forecast body, both set by the test.
class DocumentServer {
 public:
  // The handlers run on the server's threads while the test changes the data from its own, so each
  // access to the shared fields is made under mutex_.
  DocumentServer()
      : server_([this](httplib::Server& s) {
          s.Get("/history.xml", [this](const httplib::Request& req, httplib::Response& res) {
            double delay = 0;
            {
              // Held only long enough to count the request and copy the delay. The sleep below
              // happens without the lock, so the setters and HistoryRequests do not wait for a
              // slow reply.
              std::lock_guard lock(mutex_);
              ++historyRequests_;
              delay = historyDelay_;
              // A raw text goes out at once: neither the delay nor the dated days apply to it, but
              // the request has been counted.
              if (rawHistory_) return res.set_content(*rawHistory_, "text/xml");
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
            int month = 0, day = 0, year = 0;
            // The request writes its start as month/day/year. The days below are placed relative
            // to it, so a calculation over several ranges gets the same days again in each,
            // shifted to that range.
            std::sscanf(req.get_param_value("start").c_str(), "%d/%d/%d", &month, &day, &year);
            const sys::DateTime start(year, month, day);
            // Taken anew after the sleep, so the reply holds the days as they are set when it is
            // written, not as they were when the request came.
            std::lock_guard lock(mutex_);
            std::string text = "<history><station lat=\"0\" lon=\"0\"><observations>";
            for (std::size_t i = 0; i < history_.size(); ++i) {
              const auto& [offset, high, low] = history_[i];
              // A day without an offset gets the start date here only to have a value; its element
              // is written without the date attribute.
              const sys::DateTime date = start.AddDays(offset.value_or(0));
              // Unlike the dates in the request, these are year-month-day with leading zeros:
              // start 6/13/2024 and offset 1 give 2024-06-14.
              text += (offset ? fmt::format(R"(<day date="{:04}-{:02}-{:02}">)", date.Year(),
                                            date.Month(), date.Day())
                              : std::string("<day>")) +
                      "<temperature><high>" + high + "</high><low>" + low +
                      "</low></temperature></day>";
            }
            res.set_content(text + "</observations></station></history>", "text/xml");
          });
          s.Get("/forecast/position.json", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(forecast_, "application/json");
          });
        }) {}

  std::string Url() const { return server_.Url(""); }
  // Days as (high, low) texts, dated from the range's start day by day.
  void SetHistory(const std::vector<std::pair<std::string, std::string>>& days) {
    // The number of days collected so far is the offset of the next one, so the first is the
    // range's start day. No lock is taken here: SetDatedHistory takes it, and a std::mutex must
    // not be locked twice by the same thread.
    std::vector<std::tuple<std::optional<int>, std::string, std::string>> dated;
    for (const auto& [high, low] : days)
      dated.emplace_back(static_cast<int>(dated.size()), high, low);
    SetDatedHistory(dated);
  }
  // Days as (days after the range's start or none for a day without its date, high, low).
  void SetDatedHistory(
      const std::vector<std::tuple<std::optional<int>, std::string, std::string>>& days) {
    std::lock_guard lock(mutex_);
    history_ = days;
  }
  void SetForecast(const std::vector<std::pair<double, double>>& days) {
    SetForecastText(ForecastText(days));
  }
  static std::string ForecastText(const std::vector<std::pair<double, double>>& days) {
    // Static, so a test can take the text, damage one value and hand it back through
    // SetForecastText. std::to_string writes six decimals, so 40 appears as 40.000000; a search in
    // the text has to use that form.
    std::string text = "{\"forecast\": {\"daily\": {\"days\": [";
    for (size_t i = 0; i < days.size(); ++i)
      text += std::string(i ? "," : "") + "{\"date\": {\"weekday\": \"Monday\"}, \"high\": " +
              "{\"fahrenheit\": " + std::to_string(days[i].first) +
              "}, \"low\": {\"fahrenheit\": " + std::to_string(days[i].second) +
              "}, \"icon\": \"x\"}";
    return text + "]}}}";
  }
  // A reply without any body, as opposed to JSON without the forecast in it.
  void SetEmptyForecast() { SetForecastText(""); }
  void SetForecastText(std::string text) {
    std::lock_guard lock(mutex_);
    forecast_ = std::move(text);
  }
  // Every history reply is this text, whatever was asked (none: the dated documents above).
  void SetRawHistory(std::optional<std::string> text) {
    // A raw text stays in force until it is set to none, so a test has to clear it before days
    // given to SetHistory are served again.
    std::lock_guard lock(mutex_);
    rawHistory_ = std::move(text);
  }
  // Each history reply comes this many seconds after its request: a slow but working service.
  void SetHistoryDelay(double seconds) {
    std::lock_guard lock(mutex_);
    historyDelay_ = seconds;
  }
  int HistoryRequests() {
    // Requests are counted on arrival, so one whose reply is still delayed is included.
    std::lock_guard lock(mutex_);
    return historyRequests_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::tuple<std::optional<int>, std::string, std::string>> history_;
  std::optional<std::string> rawHistory_;
  double historyDelay_ = 0;
  int historyRequests_ = 0;
  std::string forecast_;
  // Declared last so that it is built after the fields its handlers use and destroyed before them;
  // moved up, a handler could touch a field that does not exist yet or any more.
  fdn::LoopbackServer server_;
};

// Seven forecast days worth no degree days.
const std::vector<std::pair<double, double>> kColdWeek(7, {40, 30});

// Holds the pieces the tests share: a fixed day, service addresses taken from the environment, and
// helpers that type into the calculator and read its results, alerts and requests. Open has to
// come before Gdd, Picker, Tap or Calculate, since they need the running app.
class GddTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Thursday 20 June 2024, mid-morning.
    sys::Clock::SetFixedNow(sys::DateTime(2024, 6, 20, 10, 30, 0, sys::DateTimeKind::Local));
    // The weather double is the default service. A test with a server of its own calls PointAt
    // again, before Open or after it; the calculation uses the address then in force.
    PointAt(weather_.Url(""));
  }
  void TearDown() override {
    // The system version and the environment variables belong to the whole process, so they are
    // put back here for the tests that follow.
    UIDevice::currentDevice().setSystemVersion("7.0");
    ::unsetenv(Settings::kTemperatureHistoryAddressFormatVariable);
    ::unsetenv(Settings::kPositionForecastAddressFormatVariable);
    AppTest::TearDown();
  }

  // The numbered places are left for the app to fill with latitude, longitude, start and end. The
  // forecast address has only the first two.
  static void PointAt(const std::string& base) {
    ::setenv(Settings::kTemperatureHistoryAddressFormatVariable,
             (base + "/history.xml?lat={0}&lon={1}&start={2}&end={3}").c_str(), 1);
    ::setenv(Settings::kPositionForecastAddressFormatVariable,
             (base + "/forecast/position.json?lat={0}&lon={1}").c_str(), 1);
  }

  // Starts the app and shows the calculator.
  void Open() {
    Launch();
    Shell().SwitchTo(Screen::Gdd);
    RunUntilIdle();
    // Drops what the start-up asked for, so the requests a test reads were made after Open.
    weather_.ClearRequests();
    // Other screens (the weather map) ask the device for their own needs at start-up.
    const auto& device = loc::DevicePosition::Shared();
    // The device's record is shared and cannot be assumed empty, so its state now is kept as the
    // base that DeviceRequests and UpdatingManagers subtract.
    startRequests_ = device.requests().size();
    startUpdating_ = device.updatingManagers();
  }
  // The device requests made since Open, and the managers updating beyond those at Open.
  std::vector<std::string> DeviceRequests() const {
    // The start is limited to the size of the record, so a record shorter than at Open gives an
    // empty list and not an iterator past the end.
    const auto all = loc::DevicePosition::Shared().requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(startRequests_, all.size())),
            all.end()};
  }
  int UpdatingManagers() const {
    return loc::DevicePosition::Shared().updatingManagers() - startUpdating_;
  }
  std::size_t startRequests_ = 0;
  int startUpdating_ = 0;
  GDDController& Gdd() const {
    return *Shell().Screen<GDDController>(SplitViewController::ScreenIndex::Gdd);
  }
  GDUMapController& Picker() const {
    return *Shell().Screen<GDUMapController>(SplitViewController::ScreenIndex::GduMap);
  }
  void Tap(const std::shared_ptr<UIButton>& button) {
    // Runs the app until it is idle, so after a tap on the calculate button the results or the
    // alert are there. A test with a held reply sends the event itself to look at the screen
    // meanwhile.
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    RunUntilIdle();
  }
  void Calculate(const std::string& planting) {
    // Overwrites whatever date the field holds. A test of a date already in the field has to tap
    // the button instead.
    Gdd().PlantingDate->setText(planting);
    Tap(Gdd().CalculateButton);
  }
  // The history's total first, the total with the forecast second, both as the text on screen.
  std::pair<std::string, std::string> Results() const {
    return {Gdd().GDDValue->text(), Gdd().ForecastValue->text()};
  }
  // The calculator's alerts, oldest first.
  static std::vector<std::string> Alerts() {
    std::vector<std::string> messages;
    // shownAlerts keeps alerts that have been dismissed, so the counts in the tests grow over a
    // whole test. Alerts with other titles, such as those of other screens, are left out.
    for (const auto& alert : UIApplication::sharedApplication().shownAlerts())
      if (alert->title() == GDDController::AlertTitle) messages.push_back(alert->message());
    return messages;
  }
  static void DismissAlerts() {
    // Copied first, because a click takes the alert off the screen while the loop is still running
    // over the list.
    const auto visible = UIApplication::sharedApplication().visibleAlerts();
    for (const auto& alert : visible) alert->clickButtonAtIndex(0);
  }
  // The history requests' (start, end) and the requests' positions, in order.
  std::vector<std::pair<std::string, std::string>> HistoryRanges() const {
    std::vector<std::pair<std::string, std::string>> ranges;
    // The double records its query with the parameters in alphabetical order, so end comes before
    // start and the groups are swapped below to give (start, end).
    const std::regex history(R"(^/history\.xml\?end=([^&]*)&lat=[^&]*&lon=[^&]*&start=([^&]*)$)");
    for (const auto& request : weather_.Requests()) {
      std::smatch m;
      // The whole request has to match, so forecast requests are passed over.
      if (std::regex_match(request, m, history)) ranges.emplace_back(m[2], m[1]);
    }
    return ranges;
  }
  std::vector<std::string> Positions() const {
    std::vector<std::string> positions;
    // Searched for anywhere in the request, so history and forecast requests both give their
    // position, as "latitude longitude" in the text form that was sent.
    const std::regex position(R"(lat=([^&]*)&lon=([^&]*))");
    for (const auto& request : weather_.Requests()) {
      std::smatch m;
      if (std::regex_search(request, m, position))
        positions.push_back(m[1].str() + " " + m[2].str());
    }
    return positions;
  }
  WeatherDouble weather_;
};

TEST(GddArithmetic, DegreeDaysCapTheHighAndRaiseTheLow) {
  struct Case {
    const char* high;
    const char* low;
    const char* gdd;
  };
  // The high is cut to 86, the low raised to 50, and 50 is taken from their mean, with 0 as the
  // least result. 90/60 gives (86 + 60) / 2 - 50 = 23 and 55/45 gives (55 + 50) / 2 - 50 = 2.5.
  // The other two directions stay open: 95/90 gives 38, so the low is not cut, and 30/95 gives
  // 12.5, so the high is not raised.
  const Case cases[] = {{"90", "60", "23"},      {"80", "40", "15"},   {"55", "45", "2.5"},
                        {"45", "30", "0"},       {"95", "90", "38"},   {"86", "50", "18"},
                        {"71.3", "55", "13.15"}, {"30", "95", "12.5"}, {"-10", "-20", "0"}};
  // Decimals compare exactly, so 13.15 needs no tolerance as a double would.
  for (const auto& c : cases)
    EXPECT_EQ(GDDController::CalculateGdd(Decimal::Parse(c.high), Decimal::Parse(c.low)),
              Decimal::Parse(c.gdd))
        << c.high << " / " << c.low;
}

TEST(GddArithmetic, InitialPlantingDateIsTheLatestAprilFifteenth) {
  // 15 April itself counts as reached; on the day before it, the date falls back to the previous
  // year.
  EXPECT_EQ(GDDController::InitialPlantingDate(sys::DateTime(2024, 6, 20)),
            sys::DateTime(2024, 4, 15));
  EXPECT_EQ(GDDController::InitialPlantingDate(sys::DateTime(2024, 4, 15)),
            sys::DateTime(2024, 4, 15));
  EXPECT_EQ(GDDController::InitialPlantingDate(sys::DateTime(2024, 4, 14)),
            sys::DateTime(2023, 4, 15));
  // Month and day are written without leading zeros, the year always with four digits.
  EXPECT_EQ(GDDController::RequestDate(sys::DateTime(987, 3, 4)), "3/4/0987");
}

TEST(GddArithmetic, TheEarliestPlantingDateIsTheSameDayAYearBefore) {
  // The time of day is dropped. 29 February has no counterpart in 2023 and becomes the 28th.
  EXPECT_EQ(GDDController::EarliestPlantingDate(sys::DateTime(2024, 6, 20, 10, 30, 0)),
            sys::DateTime(2023, 6, 20));
  EXPECT_EQ(GDDController::EarliestPlantingDate(sys::DateTime(2024, 2, 29)),
            sys::DateTime(2023, 2, 28));
  EXPECT_EQ(GDDController::EarliestPlantingDate(sys::DateTime(2025, 1, 1)),
            sys::DateTime(2024, 1, 1));
}

TEST_F(GddTest, StartsAtTheFallbackPositionAndTheInitialDateAndComputesAgainstTheDouble) {
  Open();
  EXPECT_EQ(Gdd().PlantingDate->text(), "4/15/2024");
  EXPECT_EQ(Gdd().Latitude->text(), "41.5868");
  EXPECT_EQ(Gdd().Longitude->text(), "-93.625");
  Tap(Gdd().CalculateButton);
  // The streamed text is evaluated only when the expectation fails, that is when there is an
  // alert, so front() is not called on an empty list. The same form is used in the tests below.
  EXPECT_TRUE(Alerts().empty()) << Alerts().front();
  const auto [gdd, forecast] = Results();
  ASSERT_FALSE(gdd.empty());
  EXPECT_GT(std::stoi(gdd), 300);
  // The forecast figure is the history's total plus the coming week, and no day is worth less than
  // 0, so it cannot be the smaller one.
  EXPECT_GE(std::stoi(forecast), std::stoi(gdd));
  // 66 days: nine full ranges and a last one of three days, each next starting at the end.
  const auto ranges = HistoryRanges();
  ASSERT_EQ(ranges.size(), 10u);
  EXPECT_EQ(ranges.front(), std::make_pair(std::string("4/15/2024"), std::string("4/22/2024")));
  // Sharing the boundary day counts nothing twice, because a range takes its start day and leaves
  // out its end day.
  for (size_t i = 1; i < ranges.size(); ++i) EXPECT_EQ(ranges[i].first, ranges[i - 1].second);
  EXPECT_EQ(ranges.back(), std::make_pair(std::string("6/17/2024"), std::string("6/20/2024")));
}

TEST_F(GddTest, RangesFollowThePlantingDate) {
  struct Case {
    const char* planting;
    std::vector<std::pair<std::string, std::string>> ranges;
    bool noDays;  // nothing since the planting date counts
  };
  // Ten days make one full week and a rest of three; seven days fit in one range without an empty
  // one after it. Planting today still sends one request, with equal start and end, and since the
  // end day is left out its total is 0.
  const Case cases[] = {
      {"6/10/2024", {{"6/10/2024", "6/17/2024"}, {"6/17/2024", "6/20/2024"}}, false},  // 10 ago
      {"6/13/2024", {{"6/13/2024", "6/20/2024"}}, false},                              // 7 ago
      {"6/20/2024", {{"6/20/2024", "6/20/2024"}}, true},                               // today
  };
  Open();
  for (const auto& c : cases) {
    weather_.ClearRequests();
    Calculate(c.planting);
    EXPECT_EQ(HistoryRanges(), c.ranges) << c.planting;
    EXPECT_TRUE(Alerts().empty()) << c.planting << ": " << Alerts().front();
    // Compares two truths: the shown total has to be "0" exactly when the case says so, so a zero
    // in the other rows fails as well.
    EXPECT_EQ(Gdd().GDDValue->text() == "0", c.noDays) << c.planting;
  }
}

TEST_F(GddTest, TotalsRoundHalfToEven) {
  DocumentServer server;
  PointAt(server.Url());
  server.SetForecast(kColdWeek);
  // Five days of 18 plus one day of 10.5, 11.5; one day of 0.4.
  const std::vector<std::pair<std::string, std::string>> fullDays(5, {"90", "50"});
  struct Case {
    std::vector<std::pair<std::string, std::string>> days;
    const char* shown;
  };
  // Works on a copy, so the five full days stay as they are for the next case.
  auto with = [&](std::pair<std::string, std::string> day) {
    auto days = fullDays;
    days.push_back(std::move(day));
    return days;
  };
  // 90 + 10.5 = 100.5 goes down to 100 and 90 + 11.5 = 101.5 goes up to 102, the even neighbour
  // each time; rounding halves up would show 101 for the first. The cold week adds nothing, so
  // both figures are equal.
  const Case cases[] = {
      {with({"71", "50"}), "100"}, {with({"73", "50"}), "102"}, {{{"50.8", "50"}}, "0"}};
  Open();
  for (const auto& c : cases) {
    server.SetHistory(c.days);
    Calculate("6/13/2024");
    EXPECT_EQ(Results(), std::make_pair(std::string(c.shown), std::string(c.shown)));
  }
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(GddTest, OnlyTheRangesOwnDaysCountEachOnce) {
  DocumentServer server;
  PointAt(server.Url());
  server.SetForecast(kColdWeek);
  Open();
  // One range, 6/13 up to 6/20: 10 degree days on each of its days, 36 on days outside it.
  std::vector<std::tuple<std::optional<int>, std::string, std::string>> days;
  // Offsets 0, 2 and 6 come twice and must count once. That leaves the seven days 0 to 6 at (70 +
  // 50) / 2 - 50 = 10 each, or 70 together. A day outside would add 36, so any that slipped in
  // shows in the total.
  for (int offset : {-400, -1, 0, 0, 1, 2, 2, 3, 4, 5, 6, 6, 7, 8, 100000}) {
    const bool inside = offset >= 0 && offset < 7;
    days.emplace_back(offset, inside ? "70" : "86", inside ? "50" : "86");
  }
  // Many more days than asked, after them.
  for (int offset = 7; offset < 20000; ++offset) days.emplace_back(offset, "86", "86");
  server.SetDatedHistory(days);
  Calculate("6/13/2024");
  EXPECT_TRUE(Alerts().empty()) << Alerts().front();
  EXPECT_EQ(Results(), std::make_pair(std::string("70"), std::string("70")));

  // A day without its date cannot be placed in the range: the reply is not believed.
  server.SetDatedHistory({{0, "70", "50"}, {std::nullopt, "70", "50"}});
  ::testing::internal::CaptureStderr();
  Calculate("6/13/2024");
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0], GDDController::HistoryUnreadableText);
  EXPECT_NE(log.find(GDDController::HistoryDateMissingText), std::string::npos) << log;
  // The results of the calculation before stay on screen; the one dated day of the refused reply
  // is not shown as a part total.
  EXPECT_EQ(Results(), std::make_pair(std::string("70"), std::string("70")));
}

TEST_F(GddTest, ForecastSumsTheFirstSevenDaysOnTopOfTheHistory) {
  DocumentServer server;
  PointAt(server.Url());
  server.SetHistory({{"60", "50"}, {"60", "50"}});  // 5 + 5
  // 10, then six days of 2, then three hot days past the seventh that must not count.
  std::vector<std::pair<double, double>> days = {{70, 50}};
  // Each of these is worth (54 + 50) / 2 - 50 = 2, so the seven days give 10 + 12 = 22 on top of
  // the history's 10. Had the hot days counted, each would add 36.
  for (int i = 0; i < 6; ++i) days.push_back({54, 50});
  for (int i = 0; i < 3; ++i) days.push_back({86, 86});
  server.SetForecast(days);
  Open();
  Calculate("6/13/2024");
  EXPECT_EQ(Results(), std::make_pair(std::string("10"), std::string("32")));
}

// The history's total is worth showing when the forecast part is not: it stands alone, and the
// forecast result says so, without an alert.
TEST_F(GddTest, AForecastThatIsEmptyOrLacksAFigureShowsTheHistoryAndSaysTheForecastIsUnavailable) {
  DocumentServer server;
  PointAt(server.Url());
  Open();
  auto weekWith = [](std::pair<double, double> day) {
    // Changes one day in the middle of an otherwise valid week, so the rejection can come only
    // from that day's figure.
    auto days = kColdWeek;
    days[3] = day;
    return days;
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"empty body", [&] { server.SetEmptyForecast(); }},
      {"no forecast key", [&] { server.SetForecastText("{}"); }},
      {"a high of 1000",
       [&] {
         server.SetForecast(weekWith({1000, 50}));
       }},
      {"a low of -151",
       [&] {
         server.SetForecast(weekWith({60, -151}));
       }},
      {"a high that is no number",
       [&] {
         std::string text = DocumentServer::ForecastText(kColdWeek);
         // Finds the first day's high, since the text is searched from the start and the lows are
         // 30.000000. If the days of kColdWeek or the number format change, this text has to
         // change too.
         const std::string high = "\"fahrenheit\": 40.000000";
         text.replace(text.find(high), high.size(), "\"fahrenheit\": \"warm\"");
         server.SetForecastText(text);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a calculation that works and shows 5 and 5. Afterwards the history has
    // to show the new 18, which proves that it was calculated again, while the old forecast figure
    // must not stay beside it.
    server.SetHistory({{"60", "50"}});
    server.SetForecast(kColdWeek);
    Calculate("6/13/2024");
    ASSERT_EQ(Results(), std::make_pair(std::string("5"), std::string("5")));
    server.SetHistory({{"86", "50"}});
    c.arrange();
    Calculate("6/13/2024");
    EXPECT_EQ(Results(), std::make_pair(std::string("18"),
                                        std::string(GDDController::ForecastUnavailableText)));
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
  }
  // The weather map's range holds for the forecast too: its bounds themselves count.
  server.SetForecast(weekWith({150, -150}));
  Calculate("6/13/2024");
  // The day at the bounds is worth (86 + 50) / 2 - 50 = 18, and the six cold days add nothing: 18
  // + 18 = 36.
  EXPECT_EQ(Results(), std::make_pair(std::string("18"), std::string("36")));
}

TEST_F(GddTest, SilentOrTricklingHistoryServersLeaveTheWindowResponsive) {
  Open();
  // Counts on across both passes, because Alerts still includes the dismissed ones.
  std::size_t alerts = 0;
  for (auto mode : {fdn::HostileServer::Mode::Silent, fdn::HostileServer::Mode::Trickle}) {
    SCOPED_TRACE(mode == fdn::HostileServer::Mode::Silent ? "silent" : "trickling");
    fdn::HostileServer hostile(mode, "<history>", "text/xml", 0.02);
    PointAt(hostile.Url(""));
    // The event is sent without Tap: running the app until idle would not fit a reply that is held
    // until Release below.
    Gdd().PlantingDate->setText("6/13/2024");
    Gdd().CalculateButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(hostile.WaitForRequests(1));
    // The main loop runs other work under the loading overlay while the server holds the reply.
    bool ran = false;
    // Posted after the request has reached the server, so its running shows that the main loop is
    // not blocked by the wait for the reply.
    fdn::MainLoop::Main().Post([&ran] { ran = true; });
    fdn::MainLoop::Main().RunPostedWorkUntil([&ran] { return ran; });
    EXPECT_TRUE(Shell().CurrentOverlay);
    ASSERT_TRUE(Gdd().CalculationRequest);
    EXPECT_FALSE(Gdd().CalculationRequest->Task()->IsCompleted()) << "the reply is still held";

    // From here the request can end, and the app is run until the failure has been handled and the
    // overlay is gone.
    hostile.Release();
    RunUntilIdle();
    EXPECT_FALSE(Shell().CurrentOverlay);
    ASSERT_EQ(Alerts().size(), ++alerts);
    EXPECT_TRUE(Alerts().back().starts_with("The temperature history could not be loaded."))
        << Alerts().back();
    DismissAlerts();
  }
}

TEST_F(GddTest, HistoryServerThatNeverAnswersEndsInTheSettingsTimeOut) {
  fdn::HostileServer hostile(fdn::HostileServer::Mode::Silent);
  PointAt(hostile.Url(""));
  ::setenv(Settings::kServiceTimeoutVariable, "1", 1);
  Open();
  // The server does not let go in this test, so the time-out is what brings this call back.
  Calculate("6/13/2024");
  ::unsetenv(Settings::kServiceTimeoutVariable);
  // The customer reads what failed and what to try; the time-out itself goes to the log.
  EXPECT_EQ(Alerts(), std::vector<std::string>{GDDController::HistoryFailedText});
}

// The week-by-week history requests share one time-out: a service answering each in good time
// but slowly ends the calculation at the time-out, not after all of them.
TEST_F(GddTest, ASlowHistoryServiceEndsTheWholeCalculationAtTheTimeOut) {
  DocumentServer server;
  PointAt(server.Url());
  server.SetHistory({{"60", "50"}});
  server.SetForecast(kColdWeek);
  // Ten ranges from 4/15, each answered in 0.4 s, under a time-out of 1 s.
  server.SetHistoryDelay(0.4);
  ::setenv(Settings::kServiceTimeoutVariable, "1", 1);
  Open();
  ::testing::internal::CaptureStderr();
  // Taken after Open, so the start of the app does not count towards the measured time.
  const auto started = std::chrono::steady_clock::now();
  Calculate("4/15/2024");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  const std::string log = ::testing::internal::GetCapturedStderr();
  ::unsetenv(Settings::kServiceTimeoutVariable);
  EXPECT_EQ(Alerts(), std::vector<std::string>{GDDController::HistoryFailedText});
  EXPECT_NE(log.find(fdn::HttpError::kTimeoutMessage), std::string::npos) << log;
  EXPECT_FALSE(Shell().CurrentOverlay);
  // The ranges that did come in time are not shown as a part total.
  EXPECT_EQ(Results(), std::make_pair(std::string(""), std::string("")));
  // Replies take 0.4 s each, so two are in at 0.8 s and the third, due at 1.2 s, is cut off at 1
  // s. A time-out for each request alone would let all ten through.
  EXPECT_LE(server.HistoryRequests(), 3);
  // Near the time-out, far from the four seconds the ten replies take.
  EXPECT_GE(took.count(), 0.9);
  EXPECT_LT(took.count(), 2.5);
}

// A reply that came but does not read, or holds a temperature no place has, is no matter of the
// connection.
TEST_F(GddTest, HistoryRepliesThatDoNotReadSayTheyCouldNotBeRead) {
  DocumentServer server;
  PointAt(server.Url());
  server.SetForecast(kColdWeek);
  Open();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* cause;
  };
  const Case cases[] = {
      {"no XML", [&] { server.SetRawHistory("Service temporarily unavailable"); }, ""},
      {"cut short", [&] { server.SetRawHistory("<history><station><observa"); }, ""},
      // 109 KB that named an entity 3,000 times: 300 MB in the log and 897 MB in memory.
      {"an entity declared",
       [&] {
         std::string text = "<!DOCTYPE history [<!ENTITY e \"" + std::string(100000, '9') +
                            "\">]><history><station><observations><day date=\"";
         for (int i = 0; i < 3000; ++i) text += "&e;";
         server.SetRawHistory(text + "\"/></observations></station></history>");
       },
       ""},
      {"a high of 1000",
       [&] {
         server.SetHistory({{"1000", "50"}});
       },
       "holds \"1000\" where a temperature belongs"},
      {"a low of -150.5",
       [&] {
         server.SetHistory({{"60", "-150.5"}});
       },
       "holds \"-150.5\" where a temperature belongs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The raw text goes before the dated days, so the one left by the previous case has to be
    // cleared for the working calculation to get its history.
    server.SetRawHistory(std::nullopt);
    server.SetHistory({{"60", "50"}});
    Calculate("6/13/2024");
    ASSERT_EQ(Results(), std::make_pair(std::string("5"), std::string("5")));
    c.arrange();
    ::testing::internal::CaptureStderr();
    Calculate("6/13/2024");
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(Alerts().empty());
    EXPECT_EQ(Alerts().back(), GDDController::HistoryUnreadableText);
    // An empty cause is found in any text, so for the first three cases this line proves nothing;
    // the check that the log is not empty is the one that holds for them.
    EXPECT_NE(log.find(c.cause), std::string::npos) << log;
    EXPECT_NE(log, "");
    EXPECT_EQ(Results(), std::make_pair(std::string("5"), std::string("5")));
    DismissAlerts();
  }
  // The bounds themselves are temperatures.
  server.SetHistory({{"150", "-150"}});
  // High and low at the bounds are cut to 86 and raised to 50 like others and give 18.
  Calculate("6/13/2024");
  EXPECT_EQ(Results(), std::make_pair(std::string("18"), std::string("18")));
  // One alert for each case and none for the working calculations between them or for the one at
  // the bounds.
  EXPECT_EQ(Alerts().size(), std::size(cases));
}

TEST_F(GddTest, AHistoryReplyPastItsByteLimitFailsAsADownload) {
  DocumentServer server;
  PointAt(server.Url());
  server.SetForecast(kColdWeek);
  Open();
  // The tags come on top of a filling that alone reaches the limit, so the reply is over it. It is
  // well-formed XML, so its size is the only cause of the failure and the alert is the one for a
  // failed download.
  server.SetRawHistory("<history>" + std::string(GDDController::HistoryByteLimit, ' ') +
                       "</history>");
  ::testing::internal::CaptureStderr();
  Calculate("6/13/2024");
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(Alerts().empty());
  EXPECT_EQ(Alerts().back(), GDDController::HistoryFailedText);
  EXPECT_NE(log.find(fdn::HttpError::kTooLargeMessage), std::string::npos) << log;
}

// A value of megabytes where a temperature belongs is quoted in the log only in part.
TEST_F(GddTest, TheLogQuotesOnlyTheStartOfAnUnreadableValue) {
  DocumentServer server;
  PointAt(server.Url());
  server.SetForecast(kColdWeek);
  Open();
  // The x at the end keeps the value from being a number, however many digits stand before it.
  server.SetHistory({{std::string(3'000'000, '9') + "x", "50"}});
  ::testing::internal::CaptureStderr();
  Calculate("6/13/2024");
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(Alerts().empty());
  EXPECT_EQ(Alerts().back(), GDDController::HistoryUnreadableText);
  EXPECT_NE(log.find("holds \"9999"), std::string::npos) << log.substr(0, 200);
  // Bounds the whole log of the calculation, not only the quoted value, so a second copy of the
  // long text elsewhere in it would show.
  EXPECT_LT(log.size(), 2 * GDDController::kMaxLoggedCause);
}

TEST_F(GddTest, LeavingTheCalculatorCancelsItsRequest) {
  fdn::HostileServer hostile(fdn::HostileServer::Mode::Silent);
  PointAt(hostile.Url(""));
  Open();
  Gdd().PlantingDate->setText("6/13/2024");
  // Sent without Tap, so the request is still under way when the screen is left.
  Gdd().CalculateButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(hostile.WaitForRequests(1));
  // A handle of the test's own, so that the task can still be watched after the screen has been
  // left.
  const auto request = Gdd().CalculationRequest;
  ASSERT_TRUE(request);
  Shell().SwitchTo(Screen::Bids);
  // The held transfer ends at once, not when the server lets go.
  EXPECT_TRUE(request->Task()->WaitFor(std::chrono::seconds(5)));
  // Run after the transfer has ended, so that a late continuation gets its chance to show an alert
  // or write results; neither may happen.
  RunUntilIdle();
  EXPECT_FALSE(Shell().CurrentOverlay);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(Results(), std::make_pair(std::string(""), std::string("")));
}

TEST_F(GddTest, EachFailureEndsInItsAlertAndTheResultsStay) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* alert;
    // What the log says of a failed download or reply; nothing for input the person typed.
    const char* cause;
  };
  using C = GDDController;
  // The weather double fails by kind and by service, so history and forecast failures can be told
  // apart. An empty cause asks only that the failure be among those with a log; a null one demands
  // an empty log.
  const Case cases[] = {
      {"history 500", [this] { weather_.SetFailure(WeatherDouble::Failure::Http500, "history"); },
       C::HistoryFailedText, "HTTP status 500"},
      {"history dropped",
       [this] { weather_.SetFailure(WeatherDouble::Failure::DropConnection, "history"); },
       C::HistoryFailedText, ""},
      {"no low node",
       [this] { weather_.SetFailure(WeatherDouble::Failure::MissingNode, "history"); },
       C::HistoryUnreadableText, "The temperature history lacks its \"low\" node."},
      {"high not a number",
       [this] { weather_.SetFailure(WeatherDouble::Failure::BadValue, "history"); },
       C::HistoryUnreadableText,
       "The temperature history holds \"n/a\" where a temperature belongs."},
      {"forecast 500", [this] { weather_.SetFailure(WeatherDouble::Failure::Http500, "forecast"); },
       C::ForecastFailedText, "HTTP status 500"},
      {"planting date", [this] { Gdd().PlantingDate->setText("31/31/2024"); },
       "The planting date could not be read. Enter a date from 6/20/2023 to 6/20/2024, written "
       "like 6/20/2024.",
       nullptr},
      {"latitude text", [this] { Gdd().Latitude->setText("north"); },
       "The latitude must be a number from -90 to 90 degrees, written like 41.5868.", nullptr},
      {"longitude text", [this] { Gdd().Longitude->setText("4O"); },
       "The longitude must be a number from -180 to 180 degrees, written like -93.625.", nullptr},
  };
  // The actions in the table look up the calculator only when they are called, so the table can be
  // built before the app is started.
  Open();
  Calculate("6/10/2024");
  const auto before = Results();
  ASSERT_FALSE(before.first.empty());
  ASSERT_TRUE(Alerts().empty());
  for (const auto& c : cases) {
    c.arrange();
    ::testing::internal::CaptureStderr();
    // Tapped directly, because Calculate would overwrite the planting date that one of the cases
    // has just set.
    Tap(Gdd().CalculateButton);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(Alerts().empty()) << c.name;
    EXPECT_EQ(Alerts().back(), c.alert) << c.name;
    if (c.cause) {
      EXPECT_NE(log.find(c.cause), std::string::npos) << c.name << ": " << log;
    } else {
      // What a person mistypes is told in the alert alone and leaves no trace in the log.
      EXPECT_EQ(log, "") << c.name;
    }
    EXPECT_EQ(Results(), before) << c.name;
    // Back to a calculation that works; it gives the same results.
    weather_.SetFailure(WeatherDouble::Failure::None);
    DismissAlerts();
    // Appearing again fills the coordinate fields from the location, which takes away a text such
    // as "north"; the planting date is set by Calculate.
    Gdd().viewWillAppear(false);
    Calculate("6/10/2024");
    EXPECT_EQ(Results(), before) << c.name;
  }
  EXPECT_EQ(Alerts().size(), std::size(cases));
}

// Typed in the person's format without group separators, inside the globe, or nothing is sent.
TEST_F(GddTest, CoordinatesAreCheckedBeforeAnythingIsSent) {
  struct Case {
    const char* locale;
    const char* latitude;
    const char* longitude;
    const char* sent;  // the position requested, or nullptr for the field's alert
    const char* alert = nullptr;
  };
  const char* latitudeAlert =
      "The latitude must be a number from -90 to 90 degrees, written like 41.5868.";
  const char* longitudeAlert =
      "The longitude must be a number from -180 to 180 degrees, written like -93.625.";
  // The bounds 90 and 180 are still accepted and blanks around a number are ignored. A group
  // separator is refused outright: in en_US "41,5" must not pass for 415, nor "41.5868" in de_DE
  // for 415868. The example in the alert is written in the person's own format too.
  const Case cases[] = {
      {"en_US", "90", "-180", "90 -180"},
      {"en_US", "-90", "180", "-90 180"},
      {"en_US", " 41.5 ", "-93", "41.5 -93"},
      {"en_US", "91", "-93", nullptr, latitudeAlert},
      {"en_US", "-90.5", "-93", nullptr, latitudeAlert},
      {"en_US", "41", "181", nullptr, longitudeAlert},
      {"en_US", "41", "-180.01", nullptr, longitudeAlert},
      {"en_US", "41,5", "-93", nullptr, latitudeAlert},
      {"en_US", "41", "-1,093.5", nullptr, longitudeAlert},
      {"en_US", "", "-93", "41.5868 -93"},  // an empty field takes the position's value
      {"de_DE", "41,5868", "-93,625", "41.5868 -93.625"},
      {"de_DE", "41.5868", "-93,625", nullptr,
       "The latitude must be a number from -90 to 90 degrees, written like 41,5868."},
      {"de_DE", "41,5", "-93.625", nullptr,
       "The longitude must be a number from -180 to 180 degrees, written like -93,625."},
      {"fr_FR", "41,5", "-93,25", "41.5 -93.25"},
      {"fr_FR", "41.5", "-93,25", nullptr,
       "The latitude must be a number from -90 to 90 degrees, written like 41,5868."},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.latitude + " " + c.longitude);
    sys::Culture::SetCurrent(c.locale);
    Gdd().Latitude->setText(c.latitude);
    Gdd().Longitude->setText(c.longitude);
    weather_.ClearRequests();
    const auto alerts = Alerts().size();
    // Written in the locale of the case, so the date reads and only the coordinates can stop the
    // calculation.
    Calculate(sys::Culture::FormatShortDate(sys::DateTime(2024, 6, 13)));
    if (!c.sent) {
      ASSERT_EQ(Alerts().size(), alerts + 1);
      EXPECT_EQ(Alerts().back(), c.alert);
      // A refused coordinate has to stop the calculation before the first request, not after the
      // history has been fetched.
      EXPECT_TRUE(weather_.Requests().empty()) << weather_.Requests().front();
      DismissAlerts();
      continue;
    }
    EXPECT_EQ(Alerts().size(), alerts) << Alerts().back();
    ASSERT_FALSE(Positions().empty());
    // History and forecast requests alike carry the position, with a point as the decimal sign
    // whatever the locale.
    for (const auto& position : Positions()) EXPECT_EQ(position, c.sent);
  }
}

// From a year before today up to today; a date outside, or one that does not read, says what is
// taken and sends nothing.
TEST_F(GddTest, PlantingDatesOutsideTheLastYearAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* locale;
    const char* planting;
    const char* alert;  // nullptr: calculated
  };
  const char* earlyAlert =
      "The planting date is more than a year ago. Enter a date from 6/20/2023 to 6/20/2024.";
  // Both ends of the year are allowed: 6/20/2023 and today calculate, the day before and the day
  // after do not. The alerts name the range in the format of the locale. In de_DE "6/13/2024" does
  // not read as a date, though the day it means in en_US would be in range.
  const Case cases[] = {
      {"en_US", "6/20/2023", nullptr},
      {"en_US", "6/20/2024", nullptr},
      {"en_US", "6/19/2023", earlyAlert},
      {"en_US", "1/1/1900", earlyAlert},
      {"en_US", "6/21/2024",
       "The planting date is after today. Enter a date from 6/20/2023 to "
       "6/20/2024."},
      {"en_US", "1/1/2030",
       "The planting date is after today. Enter a date from 6/20/2023 to "
       "6/20/2024."},
      {"en_US", "last spring",
       "The planting date could not be read. Enter a date from 6/20/2023 "
       "to 6/20/2024, written like 6/20/2024."},
      {"de_DE", "19.06.2023",
       "The planting date is more than a year ago. Enter a date from "
       "20.06.2023 to 20.06.2024."},
      {"de_DE", "21.06.2024",
       "The planting date is after today. Enter a date from 20.06.2023 to "
       "20.06.2024."},
      {"de_DE", "6/13/2024",
       "The planting date could not be read. Enter a date from 20.06.2023 "
       "to 20.06.2024, written like 20.06.2024."},
      {"de_DE", "13.06.2024", nullptr},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.planting);
    sys::Culture::SetCurrent(c.locale);
    // Appearing again rewrites the coordinate fields in the format of the locale just set;
    // otherwise a text such as 41.5868 would be refused in de_DE before the date mattered.
    Gdd().viewWillAppear(false);
    weather_.ClearRequests();
    const auto alerts = Alerts().size();
    Calculate(c.planting);
    if (!c.alert) {
      EXPECT_EQ(Alerts().size(), alerts) << Alerts().back();
      EXPECT_FALSE(HistoryRanges().empty());
      continue;
    }
    ASSERT_EQ(Alerts().size(), alerts + 1);
    EXPECT_EQ(Alerts().back(), c.alert);
    EXPECT_TRUE(weather_.Requests().empty()) << weather_.Requests().front();
    DismissAlerts();
  }
}

TEST_F(GddTest, EmptyFieldsComeFromTheLocationAndTypedOnesStayUntilTheScreenAppears) {
  Open();
  // A location unlike the fallback, so it shows which field was filled from it. Only the empty
  // latitude is; the typed longitude is kept and sent.
  Gdd().GddLocation = std::make_shared<CLLocation>(40.1164, -88.2434);
  Gdd().Latitude->setText("");
  Gdd().Longitude->setText("-90.5");
  Calculate("6/13/2024");
  EXPECT_EQ(Gdd().Latitude->text(), "40.1164");
  EXPECT_EQ(Gdd().Longitude->text(), "-90.5");
  ASSERT_FALSE(Positions().empty());
  for (const auto& position : Positions()) EXPECT_EQ(position, "40.1164 -90.5");
  // Appearing again shows the location, whatever was typed.
  Shell().SwitchTo(Screen::Bids);
  Shell().SwitchTo(Screen::Gdd);
  RunUntilIdle();
  EXPECT_EQ(Gdd().Longitude->text(), "-88.2434");
}

TEST_F(GddTest, FieldsKeepTheLocaleWhileRequestsCarryTheInvariantForms) {
  Open();
  Calculate("6/10/2024");
  const auto english = Results();
  // Kept as the text of whole requests, so the comparison below covers dates, coordinates and
  // their order at once.
  const auto englishRequests = weather_.Requests();
  weather_.ClearRequests();

  sys::Culture::SetCurrent("de_DE");
  // Setting the culture does not rewrite fields already on screen, so the screen is made to appear
  // again before the German text is expected.
  Gdd().viewWillAppear(false);
  EXPECT_EQ(Gdd().Latitude->text(), "41,5868");
  Calculate("10.06.2024");
  EXPECT_TRUE(Alerts().empty()) << Alerts().front();
  EXPECT_EQ(weather_.Requests(), englishRequests);
  EXPECT_EQ(Results(), english);
}

TEST_F(GddTest, TheDatePanelSlidesAndItsDateIsTheNextCalculationsStart) {
  Open();
  auto panel = Gdd().DatePanel->view();
  EXPECT_EQ(panel->superview(), Gdd().view());
  const double v = Gdd().view()->frame().Height();
  // The factor is a float widened to double. 0.4f is about 6e-9 larger than 0.4, and multiplied by
  // a height of hundreds of points that difference would exceed the tolerance, so a plain 0.4 here
  // would fail.
  EXPECT_NEAR(panel->frame().Y(), static_cast<double>(0.4f) * v + panel->frame().Height(), 1e-9);
  EXPECT_EQ(Gdd().DatePicker->datePickerMode(), UIDatePickerMode::Date);
  // The picker opens on the field's date.
  EXPECT_EQ(Gdd().GetPickedDate(), sys::DateTime(2024, 4, 15));

  // The same button shows and hides the panel, and hiding it writes the picked date into the
  // field.
  Tap(Gdd().ChangeDateBtn);
  EXPECT_TRUE(Gdd().DatePanelShown);
  EXPECT_EQ(panel->center(), Gdd().PanelShownCenter);
  Gdd().DatePicker->pickDate(GDDController::ToPickerDate(sys::DateTime(2024, 6, 6)));
  Tap(Gdd().ChangeDateBtn);  // hiding by the same button takes the date too
  EXPECT_FALSE(Gdd().DatePanelShown);
  EXPECT_EQ(panel->center(), Gdd().PanelHiddenCenter);
  EXPECT_EQ(Gdd().PlantingDate->text(), "6/6/2024");

  Tap(Gdd().ChangeDateBtn);
  Gdd().DatePicker->pickDate(GDDController::ToPickerDate(sys::DateTime(2024, 6, 1)));
  // The second way to finish: it takes the date as the button does, without a second tap.
  Gdd().OnDateDone();
  EXPECT_EQ(Gdd().PlantingDate->text(), "6/1/2024");
  // Cleared so that the first range found belongs to this calculation and starts at the date just
  // picked.
  weather_.ClearRequests();
  Tap(Gdd().CalculateButton);
  ASSERT_FALSE(HistoryRanges().empty());
  EXPECT_EQ(HistoryRanges().front().first, "6/1/2024");
}

TEST_F(GddTest, APickedSummerDateStaysThatDayWhereTheClocksChange) {
  // Set before the app starts, so the app and the expected dates work in the same zone.
  ZoneScope chicago("America/Chicago");
  Open();
  // One day in summer time and one in standard time. Midnight on 1 July is 05:00 UTC, on 15
  // January 06:00 UTC. With January's offset used for both, the July date would read as 23:00 on
  // 30 June.
  for (const auto& day : {sys::DateTime(2024, 7, 1), sys::DateTime(2024, 1, 15)}) {
    // As the picker gives it: that day's local midnight.
    const auto utc =
        sys::DateTime::FromTicks(day.Ticks(), sys::DateTimeKind::Local).ToUniversalTime();
    // NSDate counts seconds from the start of 2001 in UTC, so the local midnight is turned into
    // UTC before the difference is taken.
    Gdd().DatePicker->pickDate(NSDate::dateWithTimeIntervalSinceReferenceDate(
        (utc - sys::DateTime(2001, 1, 1, 0, 0, 0, sys::DateTimeKind::Utc)).TotalSeconds()));
    Gdd().OnDateDone();
    EXPECT_EQ(Gdd().PlantingDate->text(), sys::Culture::FormatShortDate(day));
    EXPECT_EQ(Gdd().GetPickedDate(), day);
  }
}

TEST_F(GddTest, ThePickerOpensAtTwentyDegreesAndSavingWithoutMovingKeepsItsCentre) {
  Open();
  Tap(Gdd().MapBtn);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"GDDController", "GDUMapController"}));
  // The picker keeps one map across its visits, so this pointer is still the map on screen after
  // the picker is left and opened again.
  auto map = Picker().MapView;
  const auto region = map->region();
  EXPECT_DOUBLE_EQ(region.center.latitude, 41.5868);
  EXPECT_DOUBLE_EQ(region.center.longitude, -93.625);
  EXPECT_DOUBLE_EQ(region.span.latitudeDelta, 20);
  EXPECT_DOUBLE_EQ(region.span.longitudeDelta, 20);
  EXPECT_TRUE(map->showsUserLocation());
  // iOS 7: no authorization asked for.
  EXPECT_TRUE(DeviceRequests().empty());

  Tap(Picker().SaveLocationBtn);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"GDDController"}));
  // Compared exactly: a save without a move must not change the coordinate by way of the map's
  // region.
  EXPECT_EQ(Gdd().GddLocation->coordinate().latitude, 41.5868);
  EXPECT_EQ(Gdd().Latitude->text(), "41.5868");
  EXPECT_EQ(Gdd().Longitude->text(), "-93.625");

  // Moved and zoomed, then left without saving: nothing changes, and the next visit is at
  // 20 degrees around the fallback again.
  Tap(Gdd().MapBtn);
  // Moves the region in code, as a drag and a pinch would leave it, so there is a change for
  // leaving without saving to throw away.
  map->setRegion(MKCoordinateRegionMake({44, -99}, MKCoordinateSpanMake(2, 3)), false);
  RunUntilIdle();
  Shell().PopScreen(false);
  RunUntilIdle();
  EXPECT_EQ(Gdd().Longitude->text(), "-93.625");
  Tap(Gdd().MapBtn);
  EXPECT_DOUBLE_EQ(map->region().span.longitudeDelta, 20);
  EXPECT_DOUBLE_EQ(map->region().center.latitude, 41.5868);

  // Moved and saved: the calculator takes the centre.
  map->setRegion(MKCoordinateRegionMake({44.5, -99.25}, MKCoordinateSpanMake(2, 3)), false);
  Tap(Picker().SaveLocationBtn);
  EXPECT_EQ(Gdd().Latitude->text(), "44.5");
  EXPECT_EQ(Gdd().Longitude->text(), "-99.25");
}

TEST_F(GddTest, APickedCentreIsShownRoundedInThePersonsFormatAndReadsBack) {
  struct Case {
    const char* locale;  // en_US_POSIX is what C.UTF-8 gives
    const char* latitude;
    const char* longitude;
  };
  const Case cases[] = {{"en_US_POSIX", "41.3057", "-93.625"},
                        {"en_US", "41.3057", "-93.625"},
                        {"de_DE", "41,3057", "-93,625"},
                        {"fr_FR", "41,3057", "-93,625"}};
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    sys::Culture::SetCurrent(c.locale);
    // Each pass opens the picker again under the new culture; saving below returns to the
    // calculator, which writes its fields in that format.
    Tap(Gdd().MapBtn);
    // A map centre carries every digit a double has.
    Picker().MapView->setRegion(
        MKCoordinateRegionMake({41.305709123, -93.624987654}, MKCoordinateSpanMake(2, 3)), false);
    Tap(Picker().SaveLocationBtn);
    EXPECT_EQ(Gdd().Latitude->text(), c.latitude);
    EXPECT_EQ(Gdd().Longitude->text(), c.longitude);

    // What is shown is what the calculation reads and sends.
    weather_.ClearRequests();
    // The requests carry the four decimals on screen, not the digits of the map's centre, so a
    // person can type the shown text and get the same calculation.
    Calculate(sys::Culture::FormatShortDate(sys::DateTime(2024, 6, 10)));
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    ASSERT_FALSE(Positions().empty());
    for (const auto& position : Positions()) EXPECT_EQ(position, "41.3057 -93.625");
  }
}

TEST(GddArithmetic, ShownDegreesAreRoundedToFourDecimalsWithoutANegativeZero) {
  // -93.62498 rounds to -93.6250 and loses its last zero. -0.00004 rounds to zero and would be
  // written "-0" if the sign were kept, while 0.00006 is just large enough for the last place.
  // 179.99996 rounds up to the bound itself.
  const std::pair<double, const char*> cases[] = {{41.305709, "41.3057"}, {-93.62498, "-93.625"},
                                                  {-0.00004, "0"},        {0.00006, "0.0001"},
                                                  {179.99996, "180"},     {-90, "-90"}};
  for (const auto& [degrees, shown] : cases)
    EXPECT_EQ(GDDController::FormatDegrees(degrees), shown) << degrees;
}

TEST_F(GddTest, OnIos8ThePickerAsksForAuthorizationAndCentresOnTheDevice) {
  // Version, position and consent are set before the app starts, so the picker finds them on its
  // first visit. TearDown sets the version back to 7.0.
  UIDevice::currentDevice().setSystemVersion("8.1");
  auto& device = loc::DevicePosition::Shared();
  device.setFix(CLLocationCoordinate2D{40.8681, -97.5920});
  device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedWhenInUse);
  Open();
  Tap(Gdd().MapBtn);
  // The order is part of the expectation: consent for use is asked before the updates start, and
  // the wider one after them.
  EXPECT_EQ(DeviceRequests(),
            (std::vector<std::string>{"requestWhenInUseAuthorization", "startUpdatingLocation",
                                      "startUpdatingHeading", "requestAlwaysAuthorization"}));
  auto map = Picker().MapView;
  EXPECT_DOUBLE_EQ(map->region().center.latitude, 40.8681);
  EXPECT_DOUBLE_EQ(Picker().Region.span.latitudeDelta, 20);

  // A refusal hides the user's position; a later consent shows it.
  device.setAuthorizationStatus(kCLAuthorizationStatusDenied);
  // The picker follows a change of consent while it is on screen, without being opened again.
  EXPECT_FALSE(map->showsUserLocation());
  device.setAuthorizationStatus(kCLAuthorizationStatusAuthorizedAlways);
  EXPECT_TRUE(map->showsUserLocation());

  // Without authorization the next visit centres on the fallback; only its manager updates.
  device.setAuthorizationStatus(kCLAuthorizationStatusDenied);
  Shell().PopScreen(false);
  Tap(Gdd().MapBtn);
  EXPECT_DOUBLE_EQ(map->region().center.latitude, 41.5868);
  // The manager of the first visit has to have stopped when the picker was left; if it went on,
  // two would be updating now.
  EXPECT_EQ(UpdatingManagers(), 1);
  // Saving takes the map's centre, here the fallback, and not the device's position from the visit
  // before.
  Tap(Picker().SaveLocationBtn);
  EXPECT_EQ(Gdd().Latitude->text(), "41.5868");
}

}  // namespace
