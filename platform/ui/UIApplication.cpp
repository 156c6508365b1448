// Application: start-up, key window, alerts and URL opening.
#include "ui/UIApplication.h"

#include <algorithm>
#include <iostream>

#include "foundation/MainLoop.h"
#include "foundation/NSURL.h"
#include "ui/NSBundle.h"
#include "ui/UIAlertView.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWindow.h"

// UIURLOpener

bool UIURLOpener::canOpenURL(const NSURL& url) {
  static const char* schemes[] = {"http", "https", "tel", "telprompt", "mailto", "maps"};
  return std::any_of(std::begin(schemes), std::end(schemes),
                     [&](const char* s) { return url.scheme() == s; });
}

// UIApplication

UIApplication& UIApplication::sharedApplication() {
  // The initialiser runs once, on first use, so the display pass is installed before any caller
  // gets the application. The object itself is static too, so the reference stays valid.
  static UIApplication& application = [&]() -> UIApplication& {
    static UIApplication made;
    // The display pass: what asked for display is drawn at the end of each main-loop turn.
    fdn::MainLoop::Main().SetEndOfTurn(&UIView::displayPendingViews);
    return made;
  }();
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
  // Only URLs the opener accepted are recorded; a refused one leaves no trace.
  opened_.push_back(url.absoluteString());
  return true;
}

void UIApplication::setURLOpener(std::shared_ptr<UIURLOpener> opener) {
  // Passing nullptr brings the default opener back at the next use.
  opener_ = std::move(opener);
}

void UIApplication::windowBecameKey(const std::shared_ptr<UIWindow>& window) {
  // The key window is held weakly, while windows_ owns it. A window that becomes key again is not
  // listed twice.
  keyWindow_ = window;
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end())
    windows_.push_back(window);
}

void UIApplication::alertShown(const std::shared_ptr<UIAlertView>& alert) {
  auto key = keyWindow();
  // Placed before it is listed, so a listed alert already has its button rectangles. Without a key
  // window the screen's size is used.
  alert->layoutForWindow(key ? key->bounds().size : UIScreen::mainScreen().bounds().size);
  visibleAlerts_.push_back(alert);
  // An alert shown again after a dismissal is recorded again, once per showing.
  shownAlerts_.push_back(alert);
}

void UIApplication::alertDismissed(const UIAlertView& alert) {
  // Matched by address, so alerts with equal texts stay apart. shownAlerts_ keeps its reference.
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
  // An empty storyboard name counts as a missing one.
  if (!name || name->empty())
    throw sys::InvalidOperationException("The bundle " + bundle->bundlePath() +
                                         " names no main storyboard (Info.xml, " +
                                         UIMainStoryboardFileKey + ").");
  auto storyboard = UIStoryboard::storyboardWithName(*name, bundle);
  auto initial = storyboard->instantiateInitialViewController();
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  // The delegate gets the window first, so whatever the next two calls set off can already reach
  // it through the delegate.
  delegate_->setWindow(window);
  window->setRootViewController(initial);
  window->makeKeyAndVisible();
}

// The display pass stays installed, since sharedApplication() sets it only once per process.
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
  // Only start-up is covered: an exception that leaves the main loop is not turned into exit code
  // 1.
  try {
    app.launch(delegateClassName);
  } catch (const std::exception& e) {
    std::cerr << "The application could not start: " << e.what() << '\n';
    return 1;
  }
  if (app.runsMainLoop()) fdn::MainLoop::Main().Run();
  return 0;
}
