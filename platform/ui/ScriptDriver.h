#pragma once

#include <functional>
#include <iosfwd>
#include <string>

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
// The main loop runs on a virtual clock and the wall clock moves with it once fixed. The first
// failing command prints "<file>:<line>: <command>" and why to `err`; the result is then 1.
int RunScript(const std::string& path, const std::function<int()>& appMain, std::ostream& out,
              std::ostream& err);
int RunScript(const std::string& path, const std::function<int()>& appMain);
// The same over a script's text; `name` stands for the file in messages.
int RunScriptText(const std::string& text, const std::string& name,
                  const std::function<int()>& appMain, std::ostream& out, std::ostream& err);

}  // namespace ui
