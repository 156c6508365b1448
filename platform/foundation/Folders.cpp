/*
 * Builds each folder path as text by joining fixed names onto a base taken from the environment,
 * and touches the disk only in EnsureStandard. The base comes from XDG_DATA_HOME, then HOME, then
 * the user database, so a path getter can itself throw when none of them yields a folder.
 */
#include "foundation/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "system/Exceptions.h"

namespace fdn {

namespace {

namespace fs = std::filesystem;

constexpr const char* kAppFolder = "fieldapp";
constexpr const char* kCannotCreateMessage = "The app's folders could not be created.";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // Reached when HOME is unset, empty or relative. getpwuid_r keeps its strings in this buffer, so
  // the result is copied out before returning; a user without an entry gives 0 with `found` null.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  throw sys::InvalidOperationException(kCannotCreateMessage);
}

// The XDG base: $XDG_DATA_HOME when set to an absolute path (relative ones are to be ignored),
// else ~/.local/share.
fs::path DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return fs::path(xdg);
  return fs::path(HomeFolder()) / ".local" / "share";
}

// mkdir -p with owner-only permissions for the folders it creates.
void MakeFolder(const fs::path& path) {
  fs::path partial;
  for (const auto& part : path) {
    partial /= part;
    // For /a/b this tries /, /a, then /a/b. EEXIST also covers a plain file, hence the directory
    // check.
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) {
      if (fs::is_directory(partial)) continue;
    }
    throw sys::InvalidOperationException(kCannotCreateMessage);
  }
}

}  // namespace

std::string Folders::Container() {
  return (DataHome() / kAppFolder).string();
}
std::string Folders::Personal() {
  return (fs::path(Container()) / "Documents").string();
}
std::string Folders::Library() {
  return (fs::path(Container()) / "Library").string();
}
std::string Folders::Caches() {
  return (fs::path(Library()) / "Caches").string();
}
std::string Folders::Temp() {
  return (fs::path(Container()) / "tmp").string();
}

void Folders::EnsureStandard() {
  for (const std::string& folder : {Personal(), Library(), Caches(), Temp()}) MakeFolder(folder);
}

}  // namespace fdn
