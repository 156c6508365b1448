#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

// The application bundle: a folder holding Info.xml (settings such as the main storyboard's
// name), the storyboards and the images. The main bundle is the folder set with
// setMainBundlePath, else "bundle" beside the executable, else the source tree's bundle folder.
class NSBundle {
 public:
  explicit NSBundle(std::string path);
  static std::shared_ptr<NSBundle> mainBundle();
  static void setMainBundlePath(const std::string& path);

  const std::string& bundlePath() const { return path_; }
  // The file's path when it exists in the bundle (type may be empty or start with a dot).
  std::optional<std::string> pathForResource(const std::string& name,
                                             const std::string& type) const;
  // A value of Info.xml; nullopt when the file or the key is missing.
  std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;

 private:
  std::string path_;
  mutable std::optional<std::map<std::string, std::string>> info_;
};

// Info.xml key naming the storyboard the application starts from (without extension).
inline constexpr const char* UIMainStoryboardFileKey = "UIMainStoryboardFile";
