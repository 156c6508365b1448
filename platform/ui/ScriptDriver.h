#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class UIView;

namespace ui {

// Drives the app like a person, one command per line ('#' starts a comment):
//   before start:  screen W H | idiom phone|pad | version X.Y | locale NAME | timezone NAME |
//                  clock YYYY-MM-DD [HH:MM]
//   start          runs appMain (which calls UIApplicationMain) and then all work until idle
//   tap NAME       a visible view by outlet name, else by title or text, touched at its centre
//                  through hit testing (fails naming what covers it); an alert's button by title
//   touch X Y      a touch at window coordinates
//   type NAME TEXT / return NAME
//   scroll NAME Y  content offset y of a scroll view or web view (sends its scrolled event)
//   row NAME|- N / pick NAME|- N   row N of a table / picker ('-': the frontmost visible one)
//   advance S      moves the virtual clock S seconds     wait   runs until all work is done
//   get URL        an HTTP GET (to switch a service double's behaviour)
//   expect TEXT    a visible label, button, field or alert shows TEXT (as part of its text)
//   dismiss        the top alert's cancel button         snapshot FILE | dump
//   datepick NAME|- YYYY-MM-DD   a date picker spun to that day (local midnight)
// Other platform modules add commands of their own (RegisterScriptCommand): the map's are
//   position LAT LON | position none, locationservices on|off, authorize STATUS,
//   region LAT LON DLAT DLON, pin N, pintouch N X Y (see map/MapScriptCommands.cpp).
// The main loop runs on a virtual clock and the wall clock moves with it once fixed. The first
// failing command prints "<file>:<line>: <command>" and why to `err`; the result is then 1.
int RunScript(const std::string& path, const std::function<int()>& appMain, std::ostream& out,
              std::ostream& err);

// A command's failure: the driver prints the message under the command's line and stops.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Adds a command. `run` gets the words after the command's name; `afterStart` commands fail
// before `start`. Call before RunScript; a second registration of a name replaces the first.
void RegisterScriptCommand(const std::string& name, bool afterStart,
                           std::function<void(const std::vector<std::string>& args)> run);
// For added commands: the views shown in the key window, back to front (not hidden, not
// transparent, inside the window). Fails with ScriptError when no window is on screen.
std::vector<std::shared_ptr<UIView>> ScriptVisibleViews();
// Called after each command once the app has started, with the seconds of virtual time the
// command took (a watcher shows the window and keeps pace). A ScriptError it throws stops the
// script as that command's failure. Empty: none.
void SetScriptStepHook(std::function<void(double seconds)> afterCommand);

// Parses a number as the driver's own commands do (finite, nothing trailing).
double ScriptNumber(const std::string& text, const char* what);

int RunScript(const std::string& path, const std::function<int()>& appMain);
// The same over a script's text; `name` stands for the file in messages.
int RunScriptText(const std::string& text, const std::string& name,
                  const std::function<int()>& appMain, std::ostream& out, std::ostream& err);

}  // namespace ui
