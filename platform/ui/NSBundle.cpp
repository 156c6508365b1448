// Bundles: resources inside the bundle folder and the Info dictionary.
#include "ui/NSBundle.h"

#include <filesystem>
#include <iostream>
#include <mutex>

#include "ui/detail/XmlTree.h"

namespace {

// Finds resource files under a bundle folder and serves settings from its Info.xml. The
// process-wide main bundle is created on first request or replaced by setMainBundlePath, both
// under one mutex, and callers holding the earlier bundle keep it alive through their shared_ptr.
// Settings are located through the same resource lookup and parsed at the first query, then kept
// for that bundle object's life.
std::mutex& BundleMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<NSBundle>& MainBundleSlot() {
  static std::shared_ptr<NSBundle> bundle;
  return bundle;
}

std::string DefaultBundlePath() {
  std::error_code ec;
  // The error_code overloads report failure without throwing, so an unreadable link or missing
  // folder falls through to the fallback below.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / "bundle";
    if (std::filesystem::is_directory(beside, ec)) return beside.string();
  }
#ifdef FIELDAPP_SOURCE_BUNDLE_DIR
  return FIELDAPP_SOURCE_BUNDLE_DIR;
#else
  return "bundle";
#endif
}

}  // namespace

NSBundle::NSBundle(std::string path) : path_(std::move(path)) {}

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
  std::lock_guard lock(BundleMutex());
  auto& slot = MainBundleSlot();
  if (!slot) slot = std::make_shared<NSBundle>(DefaultBundlePath());
  return slot;
}

void NSBundle::setMainBundlePath(const std::string& path) {
  std::lock_guard lock(BundleMutex());
  MainBundleSlot() = std::make_shared<NSBundle>(path);
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name,
                                                     const std::string& type) const {
  if (name.empty()) return std::nullopt;
  std::string file = name;
  // Types "png" and ".png" both turn "icon" into "icon.png".
  if (!type.empty()) file += type[0] == '.' ? type : "." + type;
  std::filesystem::path full = std::filesystem::path(path_) / file;
  // Resources come from inside the bundle only (a sibling folder named like the bundle is outside).
  auto inside =
      full.lexically_normal().lexically_relative(std::filesystem::path(path_).lexically_normal());
  // For a bundle at /a/bundle, the name "../bundle2/x" normalizes to /a/bundle2/x, whose relative
  // path starts with ".." and is refused.
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  return full.string();
}

std::optional<std::string> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
  if (!info_) {
    // Filled with an empty map before parsing, so a missing or malformed Info.xml is tried once
    // and later lookups just find no key.
    info_.emplace();
    auto path = pathForResource("Info", "xml");
    if (path) {
      try {
        // Entries without a key attribute are skipped; when a key repeats, the last entry wins.
        for (const auto& entry : ui::detail::ParseXmlFile(*path).children)
          if (auto k = entry.attribute("key")) (*info_)[*k] = entry.text;
      } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
      }
    }
  }
  auto it = info_->find(key);
  if (it == info_->end()) return std::nullopt;
  return it->second;
}
