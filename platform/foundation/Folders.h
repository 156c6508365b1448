#pragma once

#include <string>

namespace fdn {

// The app's folders, laid out like a phone app's sandbox inside the app's XDG data folder
// (Container(): $XDG_DATA_HOME/fieldapp, else ~/.local/share/fieldapp):
//
//   Container()/Documents        Personal()  the user's documents
//   Container()/Library          Library()   app data that is not the user's documents
//   Container()/Library/Caches   Caches()    data that may be rebuilt
//   Container()/tmp              Temp()
//
// so Personal() joined with ".." and "Library" names Library(), as on the phone. Paths are read
// from the environment on every call (tests point XDG_DATA_HOME at a scratch folder).
class Folders {
 public:
  static std::string Container();
  static std::string Personal();
  static std::string Library();
  static std::string Caches();
  static std::string Temp();

  // Creates all of the above that are missing (owner-only permissions for new folders).
  // Called before the app runs, so code that creates no folder finds them. Throws
  // sys::InvalidOperationException when a folder cannot be made.
  static void EnsureStandard();
};

}  // namespace fdn
