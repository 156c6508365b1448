// Application, screen, device and bundle.
#include "ui/UIApplication.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "foundation/MainLoop.h"
#include "foundation/NSURL.h"
#include "ui/NSBundle.h"
#include "ui/UIAlertView.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWindow.h"
#include "ui/detail/XmlTree.h"

// UIScreen and UIDevice

UIScreen& UIScreen::mainScreen() {
  static UIScreen screen;
  return screen;
}

CGRect UIScreen::bounds() const {
  if (bounds_) return *bounds_;
  if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad)
    return CGRectMake(0, 0, 768, 1024);
  return CGRectMake(0, 0, 320, 568);
}

UIDevice& UIDevice::currentDevice() {
  static UIDevice device;
  return device;
}

double UIDevice::systemVersionNumber() const {
  return std::strtod(version_.c_str(), nullptr);
}

// NSBundle

namespace {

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
  if (!type.empty()) file += type[0] == '.' ? type : "." + type;
  std::filesystem::path full = std::filesystem::path(path_) / file;
  // Resources come from inside the bundle only (a sibling folder named like the bundle is outside).
  auto inside =
      full.lexically_normal().lexically_relative(std::filesystem::path(path_).lexically_normal());
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  return full.string();
}

std::optional<std::string> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
  if (!info_) {
    info_.emplace();
    auto path = pathForResource("Info", "xml");
    if (path) {
      try {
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

// UIURLOpener

bool UIURLOpener::canOpenURL(const NSURL& url) {
  static const char* schemes[] = {"http", "https", "tel", "telprompt", "mailto", "maps"};
  return std::any_of(std::begin(schemes), std::end(schemes),
                     [&](const char* s) { return url.scheme() == s; });
}

// UIApplication

UIApplication& UIApplication::sharedApplication() {
  static UIApplication application;
  return application;
}

bool UIApplication::canOpenURL(const NSURL& url) {
  if (!opener_) opener_ = std::make_shared<UIURLOpener>();
  return opener_->canOpenURL(url);
}

bool UIApplication::openURL(const NSURL& url) {
  ui::AssertMainThread();
  if (!opener_) opener_ = std::make_shared<UIURLOpener>();
  if (!opener_->openURL(url)) return false;
  opened_.push_back(url.absoluteString());
  return true;
}

void UIApplication::setURLOpener(std::shared_ptr<UIURLOpener> opener) {
  opener_ = std::move(opener);
}

void UIApplication::windowBecameKey(const std::shared_ptr<UIWindow>& window) {
  keyWindow_ = window;
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end())
    windows_.push_back(window);
}

void UIApplication::alertShown(const std::shared_ptr<UIAlertView>& alert) {
  auto key = keyWindow();
  alert->layoutForWindow(key ? key->bounds().size : UIScreen::mainScreen().bounds().size);
  visibleAlerts_.push_back(alert);
  shownAlerts_.push_back(alert);
}

void UIApplication::alertDismissed(const UIAlertView& alert) {
  visibleAlerts_.erase(std::remove_if(visibleAlerts_.begin(), visibleAlerts_.end(),
                                      [&](const auto& a) { return a.get() == &alert; }),
                       visibleAlerts_.end());
}

void UIApplication::launch(const std::string& delegateClassName) {
  ui::AssertMainThread();
  delegate_ = ui::MakeApplicationDelegate(delegateClassName);
  if (!delegate_)
    throw sys::InvalidOperationException("No application delegate class is registered as '" +
                                         delegateClassName + "'.");
  auto bundle = NSBundle::mainBundle();
  auto name = bundle->objectForInfoDictionaryKey(UIMainStoryboardFileKey);
  if (!name || name->empty())
    throw sys::InvalidOperationException("The bundle " + bundle->bundlePath() +
                                         " names no main storyboard (Info.xml, " +
                                         UIMainStoryboardFileKey + ").");
  auto storyboard = UIStoryboard::storyboardWithName(*name, bundle);
  auto initial = storyboard->instantiateInitialViewController();
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  delegate_->setWindow(window);
  window->setRootViewController(initial);
  window->makeKeyAndVisible();
}

void UIApplication::resetForTesting() {
  delegate_.reset();
  opener_.reset();
  opened_.clear();
  keyWindow_.reset();
  windows_.clear();
  visibleAlerts_.clear();
  shownAlerts_.clear();
  runsMainLoop_ = true;
}

int UIApplicationMain(int, char*[], const std::optional<std::string>&,
                      const std::string& delegateClassName) {
  auto& app = UIApplication::sharedApplication();
  try {
    app.launch(delegateClassName);
  } catch (const std::exception& e) {
    std::cerr << "The application could not start: " << e.what() << '\n';
    return 1;
  }
  if (app.runsMainLoop()) fdn::MainLoop::Main().Run();
  return 0;
}
