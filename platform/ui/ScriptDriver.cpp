/*
 * Runs a text script against the app in the same process, stopping with result 1 at the first
 * command that fails. RunScriptText splits the text into lines and hands each command to one
 * Runner, which sets up the device, starts the app, then finds views in the key window and acts on
 * them. Commands signal trouble by throwing, and the line loop turns that into a message with the
 * script's name and line number. Time comes from the main loop's virtual clock, so waiting costs
 * no real time, and a fixed wall clock is moved along after each command. Commands registered by
 * other modules and the step hook live in process-wide storage, so they must be set before the
 * script that uses them runs.
 */
#include "ui/ScriptDriver.h"

#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>

#include "foundation/HttpClient.h"
#include "foundation/MainLoop.h"
#include "system/Culture.h"
#include "system/DateTime.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIDatePicker.h"
#include "ui/UIDevice.h"
#include "ui/UIPickerView.h"
#include "ui/UIScreen.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"

namespace ui {
namespace {

// Not derived from std::exception, so the handlers for date errors and for ScriptError let it
// through; RunScriptText catches it separately. Other source files cannot name this type, hence
// the conversions to and from ScriptError.
struct Failure {
  std::string why;
};

// The noreturn mark lets the finders below end in a call to this without returning a value.
[[noreturn]] void Fail(std::string why) {
  throw Failure{std::move(why)};
}

struct AddedCommand {
  bool afterStart = false;
  std::function<void(const std::vector<std::string>&)> run;
};

// The map is built on first use, so a registration made during another file's static
// initialization already finds it constructed.
std::map<std::string, AddedCommand>& AddedCommands() {
  static std::map<std::string, AddedCommand> commands;
  return commands;
}

std::string Describe(const UIView& v) {
  std::ostringstream s;
  CGRect f = v.frame();
  s << v.className();
  if (!v.outletName().empty()) s << " #" << v.outletName();
  s << " (" << f.X() << ", " << f.Y() << ", " << f.Width() << ", " << f.Height() << ")";
  return s.str();
}

double ParseNumber(const std::string& text, const char* what) {
  char* end = nullptr;
  // The whole text has to be consumed: "12px" leaves end at "p" and fails. Empty text needs its
  // own test, because strtod reads nothing there and end already points at the terminator. "1e999"
  // overflows to infinity and is refused as not finite.
  double v = std::strtod(text.c_str(), &end);
  // strtod also reads "nan" and "inf"; either would stop the virtual clock or never end a run.
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    Fail(std::string(what) + " must be a number, not '" + text + "'");
  return v;
}

// The text is parsed as a double first, so "3.0" and "1e2" are accepted as 3 and 100, while "2.5"
// and "-1" fail. The int bound is checked before the cast, which would be undefined for a value
// too large for long.
long ParseIndex(const std::string& text) {
  double v = ParseNumber(text, "the row");
  if (v < 0 || v > static_cast<double>(std::numeric_limits<int>::max()) || v != std::floor(v))
    Fail("the row must be a whole number from 0, not '" + text + "'");
  return static_cast<long>(v);
}

// Carries out the commands of one script. It holds only the start flag and the clock's base;
// screen, device, culture, time zone and main loop are process-wide, so what a script sets there
// is not undone when its Runner goes.
class Runner {
 public:
  // The virtual clock is switched on before any command, so times measured from the first line on
  // share one scale. The application is told not to run the loop, because the commands drive it
  // themselves through RunUntilIdle and RunFor.
  Runner(const std::function<int()>& appMain, std::ostream& out) : appMain_(appMain), out_(out) {
    loop_.UseVirtualClock(true);
    UIApplication::sharedApplication().setRunsMainLoop(false);
  }

  bool HasStarted() const { return started_; }

  void Run(const std::string& command, const std::string& rest) {
    auto args = Words(rest);
    if (command == "screen") {
      BeforeStart(command);
      Need(args, 2, "screen W H");
      double width = ParseNumber(args[0], "the width"), height = ParseNumber(args[1], "the height");
      if (width <= 0 || height <= 0) Fail("the screen needs a width and a height above 0");
      UIScreen::mainScreen().setBounds(CGRectMake(0, 0, width, height));
    } else if (command == "idiom") {
      BeforeStart(command);
      Need(args, 1, "idiom phone|pad");
      if (args[0] != "phone" && args[0] != "pad")
        Fail("the idiom is phone or pad, not '" + args[0] + "'");
      UIDevice::currentDevice().setUserInterfaceIdiom(
          args[0] == "pad" ? UIUserInterfaceIdiom::Pad : UIUserInterfaceIdiom::Phone);
    } else if (command == "version") {
      BeforeStart(command);
      Need(args, 1, "version X.Y");
      // Only the part before a second dot is checked as a number: "7.1.2" is checked as "7.1",
      // while "7.1" and "7" are checked whole. With no dot at all, npos + 1 wraps to 0 and the
      // search still finds nothing. The full text is what gets set.
      ParseNumber(args[0].substr(0, args[0].find('.', args[0].find('.') + 1)), "the version");
      UIDevice::currentDevice().setSystemVersion(args[0]);
    } else if (command == "locale") {
      BeforeStart(command);
      Need(args, 1, "locale NAME");
      sys::Culture::SetCurrent(args[0]);
    } else if (command == "timezone") {
      BeforeStart(command);
      Need(args, 1, "timezone NAME");
      SetTimeZone(args[0]);
    } else if (command == "clock") {
      BeforeStart(command);
      SetClock(args);
    } else if (command == "start") {
      Start();
    } else if (command == "wait") {
      Started();
      loop_.RunUntilIdle();
    } else if (command == "advance") {
      Started();
      Need(args, 1, "advance S");
      double seconds = ParseNumber(args[0], "the time");
      if (seconds < 0) Fail("the time cannot go back");
      loop_.RunFor(seconds);
    } else if (command == "tap") {
      Tap(Rest(rest, 0, "tap NAME"));
    } else if (command == "touch") {
      Need(args, 2, "touch X Y");
      Window()->sendTouch({ParseNumber(args[0], "x"), ParseNumber(args[1], "y")});
    } else if (command == "type") {
      // Need counts words, so the name is required, but the text may be empty: `type NAME` alone
      // types an empty string.
      Need(args, 1, "type NAME TEXT");
      Type(args[0], Rest(rest, 1, "type NAME TEXT", true));
    } else if (command == "return") {
      Need(args, 1, "return NAME");
      auto field = FindByOutlet<UITextField>(args[0], "text field");
      field->textFieldShouldReturn();
    } else if (command == "scroll") {
      Need(args, 2, "scroll NAME Y");
      Scroll(args[0], ParseNumber(args[1], "the offset"));
    } else if (command == "row") {
      Need(args, 2, "row NAME N");
      Row(args[0], ParseIndex(args[1]));
    } else if (command == "pick") {
      Need(args, 2, "pick NAME N");
      Pick(args[0], ParseIndex(args[1]));
    } else if (command == "get") {
      Need(args, 1, "get URL");
      Get(args[0]);
    } else if (command == "expect") {
      Expect(Rest(rest, 0, "expect TEXT"));
    } else if (command == "dismiss") {
      Dismiss();
    } else if (command == "snapshot") {
      Window()->snapshot(Rest(rest, 0, "snapshot FILE"));
    } else if (command == "dump") {
      out_ << Window()->dumpTree();
    } else if (command == "datepick") {
      Need(args, 2, "datepick NAME YYYY-MM-DD");
      // Reached only after the built-in names, so a command registered under one of those names
      // never runs. Added commands get their arguments split at whitespace and cannot see the
      // original spacing.
      DatePick(args[0], args[1]);
    } else if (auto added = AddedCommands().find(command); added != AddedCommands().end()) {
      if (added->second.afterStart) Started();
      // An added command reports failure with ScriptError, which becomes a Failure here; another
      // std::exception passes on to the handler in RunScriptText.
      try {
        added->second.run(args);
      } catch (const ScriptError& e) {
        Fail(e.what());
      }
    } else {
      Fail("unknown command '" + command + "'");
    }
    // A command that threw does not get here, but the script ends with it, so the wall clock is
    // not read by a later command.
    SyncWallClock();
  }

 private:
  static std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  }

  // The text after the first `skip` words, trimmed.
  static std::string Rest(const std::string& text, int skip, const char* usage,
                          bool allowEmpty = false) {
    // Each round steps over blanks and then over one word. For "name  hi" with skip 1, pos goes to
    // 0, then 4, then 5 past one separator, and the result is " hi" with the second space kept.
    // When the words run out, pos stays at the end and the rest is empty.
    size_t pos = 0;
    for (int i = 0; i < skip; ++i) {
      pos = text.find_first_not_of(" \t", pos);
      pos = pos == std::string::npos ? text.size() : text.find_first_of(" \t", pos);
      if (pos == std::string::npos) pos = text.size();
    }
    if (skip > 0 && pos < text.size()) ++pos;  // the one separator after the last skipped word
    std::string rest = text.substr(std::min(pos, text.size()));
    // Leading blanks are dropped only when no word was skipped; after a skipped word they belong
    // to the text to be typed.
    if (skip == 0) {
      auto b = rest.find_first_not_of(" \t");
      rest = b == std::string::npos ? "" : rest.substr(b);
    }
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
      rest.pop_back();
    if (rest.empty() && !allowEmpty) Fail(std::string("usage: ") + usage);
    return rest;
  }

  // Checks a minimum only; surplus words are ignored.
  static void Need(const std::vector<std::string>& args, size_t count, const char* usage) {
    if (args.size() < count) Fail(std::string("usage: ") + usage);
  }

  void BeforeStart(const std::string& command) const {
    if (started_) Fail("'" + command + "' must come before start");
  }

  void Started() const {
    if (!started_) Fail("the app has not started: run 'start' first");
  }

  // Commands that need a window go through here, directly or by Shown, and so get the check that
  // the app has started without calling Started themselves.
  std::shared_ptr<UIWindow> Window() const {
    Started();
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window) Fail("no window is on screen");
    return window;
  }

  static void SetTimeZone(const std::string& name) {
    // ICU answers an unknown name with a zone whose id is the unknown-zone id, not with null, so
    // the id has to be compared to notice a misspelt name. This happens before TZ is touched, so a
    // bad name changes nothing.
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    icu::UnicodeString id;
    zone->getID(id);
    if (id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) Fail("unknown time zone '" + name + "'");
    ::setenv("TZ", name.c_str(), 1);
    ::tzset();
    // The C library and ICU each keep their own default zone, and both are set so that local times
    // agree. ICU takes ownership of the zone, hence the release.
    icu::TimeZone::adoptDefault(zone.release());
  }

  void SetClock(const std::vector<std::string>& args) {
    static const std::regex date(R"((\d{4})-(\d{2})-(\d{2}))"), time(R"((\d{2}):(\d{2}))");
    std::smatch d, t;
    // The date is matched first and the time only when a second word is given; without one, the
    // clock starts at 00:00.
    if (args.empty() || !std::regex_match(args[0], d, date) ||
        (args.size() > 1 && !std::regex_match(args[1], t, time)))
      Fail("usage: clock YYYY-MM-DD [HH:MM]");
    int hour = args.size() > 1 ? std::stoi(t[1]) : 0,
        minute = args.size() > 1 ? std::stoi(t[2]) : 0;
    try {
      clockBase_ = sys::DateTime(std::stoi(d[1]), std::stoi(d[2]), std::stoi(d[3]), hour, minute, 0,
                                 sys::DateTimeKind::Local);
    } catch (const std::exception&) {
      Fail("no such date or time: " + args[0] + (args.size() > 1 ? " " + args[1] : ""));
    }
    // Loop time at the moment the clock is fixed; SyncWallClock adds only what has passed since
    // then.
    clockLoopStart_ = loop_.Now();
    sys::Clock::SetFixedNow(clockBase_);
  }

  // A fixed wall clock moves with the loop's virtual clock.
  void SyncWallClock() {
    // With the clock fixed at 09:00:00 when the loop stood at 10 s, a loop time of 100 s gives
    // 09:01:30. Counting from the base each time keeps rounding errors from adding up. Without a
    // `clock` command the wall clock is left alone.
    if (clockBase_) sys::Clock::SetFixedNow(clockBase_->AddSeconds(loop_.Now() - clockLoopStart_));
  }

  void Start() {
    if (started_) Fail("the app has already started");
    // Set before the app runs, because the Window call below fails while the flag is false.
    started_ = true;
    int code = appMain_();
    if (code != 0) Fail("the app did not start (exit code " + std::to_string(code) + ")");
    // Called for its check only: a start that leaves no key window fails here and not at some
    // later command.
    Window();
    loop_.RunUntilIdle();
  }

  std::vector<std::shared_ptr<UIView>> Shown() { return Window()->shownViews(); }

  template <class T>
  std::shared_ptr<T> FindByOutlet(const std::string& name, const char* kind) {
    // The list runs back to front, so it is searched from its end. The frontmost view with the
    // name decides: if it is of another type the command fails, and views behind it with the same
    // name are not tried.
    auto shown = Shown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if ((*it)->outletName() == name) {
        if (auto typed = std::dynamic_pointer_cast<T>(*it)) return typed;
        Fail(name + " is a " + (*it)->className() + ", not a " + kind);
      }
    Fail("no visible " + std::string(kind) + " has the outlet name " + name);
  }

  // The name "-" picks the frontmost visible view of type T; other names must match an outlet
  // name.
  template <class T>
  std::shared_ptr<T> FindFrontmostOrNamed(const std::string& name, const char* kind) {
    if (name != "-") return FindByOutlet<T>(name, kind);
    auto shown = Shown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if (auto typed = std::dynamic_pointer_cast<T>(*it)) return typed;
    Fail(std::string("no ") + kind + " is visible");
  }

  void NoAlert() const {
    auto& alerts = UIApplication::sharedApplication().visibleAlerts();
    if (!alerts.empty())
      Fail("an alert is on screen (" + alerts.back()->describe() + "); dismiss it first");
  }

  // Touches `target` at the point (window coordinates) if hit testing reaches it there.
  void TouchReachable(const std::shared_ptr<UIView>& target, CGPoint point,
                      const std::string& name) {
    auto window = Window();
    // The press is really sent, so a miss has to be cancelled before failing, or the touch would
    // stay down. A hit on a subview of the target counts, for example a label inside a table cell.
    auto hit = window->pressAt(point);
    if (!hit || !hit->isDescendantOfView(target.get())) window->cancelTouch();
    if (!hit)
      Fail(name + " cannot be touched: nothing takes touches at (" + std::to_string(point.x) +
           ", " + std::to_string(point.y) + ")");
    if (!hit->isDescendantOfView(target.get())) Fail(name + " is covered by " + Describe(*hit));
    window->releaseAt(point);
  }

  // Starts from bounds, since the conversion expects the view's own coordinates; the null target
  // stands for the window.
  static CGPoint CentreInWindow(const UIView& view) {
    CGRect b = view.bounds();
    return view.convertPointToView(b.Center(), nullptr);
  }

  void Tap(const std::string& name) {
    auto& app = UIApplication::sharedApplication();
    // While an alert is up, only the topmost alert's buttons can be tapped, by exact title.
    if (!app.visibleAlerts().empty()) {
      auto alert = app.visibleAlerts().back();
      const auto& buttons = alert->buttonTitles();
      for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == name) return alert->clickButtonAtIndex(static_cast<long>(i));
      // The list is not empty here, so this call throws and the search among the views below never
      // runs under an alert.
      NoAlert();
    }
    auto shown = Shown();
    std::shared_ptr<UIView> target;
    // Two passes, each front to back: an outlet name anywhere on screen wins over a displayed
    // text, even when the view with that text lies further in front. Both must match in full,
    // unlike in Expect.
    for (auto it = shown.rbegin(); it != shown.rend() && !target; ++it)
      if ((*it)->outletName() == name) target = *it;
    for (auto it = shown.rbegin(); it != shown.rend() && !target; ++it)
      if ((*it)->displayedText() == name) target = *it;
    if (!target) Fail("nothing visible is named or titled '" + name + "'");
    // Checked before touching, so the script reports the disabled control by name and sends no
    // touch.
    if (auto control = std::dynamic_pointer_cast<UIControl>(target);
        control && !control->isEnabled())
      Fail(name + " is disabled");
    TouchReachable(target, CentreInWindow(*target), name);
  }

  void Type(const std::string& name, const std::string& text) {
    NoAlert();
    auto field = FindByOutlet<UITextField>(name, "text field");
    // The touch comes first, as a person would focus the field, and it fails if something covers
    // the field.
    TouchReachable(field, CentreInWindow(*field), name);
    field->typeText(text);
  }

  void Scroll(const std::string& name, double y) {
    auto shown = Shown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if ((*it)->outletName() != name) continue;
      std::shared_ptr<UIScrollView> scroll = std::dynamic_pointer_cast<UIScrollView>(*it);
      // A web view is scrolled through the scroll view inside it. The horizontal offset is kept.
      if (auto web = std::dynamic_pointer_cast<UIWebView>(*it)) scroll = web->scrollView();
      if (!scroll) Fail(name + " is a " + (*it)->className() + ", which does not scroll");
      scroll->setContentOffset({scroll->contentOffset().x, y});
      return;
    }
    Fail("no visible view has the outlet name " + name);
  }

  void Row(const std::string& name, long row) {
    NoAlert();
    auto table = FindFrontmostOrNamed<UITableView>(name, "table");
    // Rows are counted from 0 through the whole table, not within a section.
    auto path = table->indexPathForFlatRow(row);
    if (!path)
      Fail("the table has " + std::to_string(table->totalRows()) + " rows; there is no row " +
           std::to_string(row));
    // Scrolling has to come before the cell is fetched and its centre measured, so that the touch
    // lands where the row now is.
    table->scrollToRowAtIndexPath(*path);
    auto cell = table->cellForRowAtIndexPath(*path);
    if (!cell) Fail("row " + std::to_string(row) + " has no cell");
    TouchReachable(cell, CentreInWindow(*cell), "row " + std::to_string(row));
  }

  void Pick(const std::string& name, long row) {
    NoAlert();
    auto picker = FindFrontmostOrNamed<UIPickerView>(name, "picker");
    UIEvent event;
    auto window = Window();
    // Only asks what a touch at the centre would reach and sends none; the row itself is chosen by
    // pickRow, in component 0.
    auto hit = window->hitTest(CentreInWindow(*picker), &event);
    if (!hit || !hit->isDescendantOfView(picker.get()))
      Fail("the picker is covered by " +
           (hit ? Describe(*hit) : std::string("nothing that takes touches")));
    if (!picker->pickRow(row, 0))
      Fail("the picker has " + std::to_string(picker->numberOfRowsInComponent(0)) +
           " rows; there is no row " + std::to_string(row));
  }

  void DatePick(const std::string& name, const std::string& day) {
    NoAlert();
    static const std::regex date(R"((\d{4})-(\d{2})-(\d{2}))");
    std::smatch d;
    if (!std::regex_match(day, d, date)) Fail("usage: datepick NAME YYYY-MM-DD");
    auto picker = FindFrontmostOrNamed<UIDatePicker>(name, "date picker");
    UIEvent event;
    auto hit = Window()->hitTest(CentreInWindow(*picker), &event);
    if (!hit || !hit->isDescendantOfView(picker.get()))
      Fail("the date picker is covered by " +
           (hit ? Describe(*hit) : std::string("nothing that takes touches")));
    double seconds = 0;
    try {
      // The pattern checks digits only, so a day such as 2013-02-30 passes it; an exception while
      // the date is built or converted becomes the "no such date" failure.
      sys::DateTime local(std::stoi(d[1]), std::stoi(d[2]), std::stoi(d[3]), 0, 0, 0,
                          sys::DateTimeKind::Local);
      // NSDate counts seconds from 2001-01-01 00:00 UTC. In a zone one hour ahead of UTC,
      // 2001-01-02 begins at 23:00 UTC the day before, which gives 23 * 3600 = 82800.
      seconds =
          (local.ToUniversalTime() - sys::DateTime(2001, 1, 1, 0, 0, 0, sys::DateTimeKind::Utc))
              .TotalSeconds();
    } catch (const std::exception&) {
      Fail("no such date: " + day);
    }
    picker->pickDate(NSDate::dateWithTimeIntervalSinceReferenceDate(seconds));
  }

  // Needs no started app, so it can also prepare a service before `start`. The response body is
  // ignored.
  void Get(const std::string& url) {
    auto response = fdn::HttpClient::Get(url);
    if (response.status >= 400)
      Fail("GET " + url + " answered HTTP status " + std::to_string(response.status));
  }

  // A case-sensitive substring search, first through the visible alerts, not just the top one,
  // then through the shown views. It looks once and does not wait, so pending work needs a `wait`
  // or `advance` before it.
  void Expect(const std::string& text) {
    for (auto& alert : UIApplication::sharedApplication().visibleAlerts()) {
      if (alert->title().find(text) != std::string::npos ||
          alert->message().find(text) != std::string::npos)
        return;
      for (auto& b : alert->buttonTitles())
        if (b.find(text) != std::string::npos) return;
    }
    for (auto& view : Shown())
      if (auto shown = view->displayedText(); shown && shown->find(text) != std::string::npos)
        return;
    Fail("nothing visible shows \"" + text + "\"");
  }

  void Dismiss() {
    Started();
    auto& alerts = UIApplication::sharedApplication().visibleAlerts();
    if (alerts.empty()) Fail("no alert is on screen");
    auto alert = alerts.back();
    // An alert without a cancel button has the index -1, which max turns into 0, the first button.
    alert->clickButtonAtIndex(std::max(0L, alert->cancelButtonIndex()));
  }

  // Held by reference: the caller's function and stream must outlive the Runner, as they do in
  // RunScriptText.
  const std::function<int()>& appMain_;
  std::ostream& out_;
  fdn::MainLoop& loop_ = fdn::MainLoop::Main();
  std::optional<sys::DateTime> clockBase_;
  double clockLoopStart_ = 0;
  bool started_ = false;
};

std::function<void(double)>& StepHook() {
  static std::function<void(double)> hook;
  return hook;
}

}  // namespace

void SetScriptStepHook(std::function<void(double seconds)> afterCommand) {
  StepHook() = std::move(afterCommand);
}

void RegisterScriptCommand(const std::string& name, bool afterStart,
                           std::function<void(const std::vector<std::string>&)> run) {
  AddedCommands()[name] = AddedCommand{afterStart, std::move(run)};
}

// Throws ScriptError because callers in other files cannot catch Failure.
std::vector<std::shared_ptr<UIView>> ScriptVisibleViews() {
  auto window = UIApplication::sharedApplication().keyWindow();
  if (!window) throw ScriptError("no window is on screen");
  return window->shownViews();
}

double ScriptNumber(const std::string& text, const char* what) {
  try {
    return ParseNumber(text, what);
  } catch (const Failure& f) {
    throw ScriptError(f.why);
  }
}

int RunScriptText(const std::string& text, const std::string& name,
                  const std::function<int()>& appMain, std::ostream& out, std::ostream& err) {
  Runner runner(appMain, out);
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number in a message matches the
    // script's own line.
    ++number;
    std::string trimmed = line;
    // A '#' opens a comment only as the first non-blank character; in `type NAME #1` it is part of
    // the text.
    if (auto hash = trimmed.find('#');
        hash != std::string::npos && trimmed.find_first_not_of(" \t") == hash)
      continue;
    auto begin = trimmed.find_first_not_of(" \t\r");
    if (begin == std::string::npos) continue;
    trimmed = trimmed.substr(begin);
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' '))
      trimmed.pop_back();
    auto space = trimmed.find_first_of(" \t");
    std::string command = trimmed.substr(0, space);
    std::string rest = space == std::string::npos ? "" : trimmed.substr(space + 1);
    try {
      const double before = fdn::MainLoop::Main().Now();
      runner.Run(command, rest);
      // Asked after the command ran, so `start` itself is the first to reach the hook. The call
      // sits inside the try, so what the hook throws is reported under this command's line.
      if (StepHook() && runner.HasStarted()) StepHook()(fdn::MainLoop::Main().Now() - before);
    } catch (const Failure& f) {
      err << name << ":" << number << ": " << trimmed << "\n  " << f.why << '\n';
      return 1;
    } catch (const std::exception& e) {
      err << name << ":" << number << ": " << trimmed << "\n  " << e.what() << '\n';
      return 1;
    }
  }
  return 0;
}

int RunScript(const std::string& path, const std::function<int()>& appMain, std::ostream& out,
              std::ostream& err) {
  std::ifstream in(path);
  if (!in) {
    err << path << ": the script is missing or cannot be read\n";
    return 1;
  }
  std::stringstream text;
  // An empty file yields empty text, which runs no command and returns 0.
  text << in.rdbuf();
  return RunScriptText(text.str(), path, appMain, out, err);
}

int RunScript(const std::string& path, const std::function<int()>& appMain) {
  return RunScript(path, appMain, std::cout, std::cerr);
}

}  // namespace ui
