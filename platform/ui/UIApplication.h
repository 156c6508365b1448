#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSURL;
class UIAlertView;
class UIApplication;
class UIWindow;

// The app's delegate: the window the storyboard start-up makes, and the life-cycle calls.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  virtual std::shared_ptr<UIWindow> window() const { return window_; }
  virtual void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }
  virtual void applicationWillResignActive(UIApplication& /*application*/) {}
  virtual void applicationDidEnterBackground(UIApplication& /*application*/) {}
  virtual void applicationWillEnterForeground(UIApplication& /*application*/) {}
  virtual void applicationWillTerminate(UIApplication& /*application*/) {}

 private:
  std::shared_ptr<UIWindow> window_;
};

// Where opened URLs go. The default accepts http, https, tel, mailto and maps URLs and does
// nothing else with them (a headless run has nothing to hand them to); the application records
// every URL it opened. Tests and runs replace it (e.g. a device that cannot call).
class UIURLOpener {
 public:
  virtual ~UIURLOpener() = default;
  virtual bool canOpenURL(const NSURL& url);
  virtual bool openURL(const NSURL& url) { return canOpenURL(url); }
};

// The application: key window, alerts on screen, URL opening and start-up. Main thread only.
class UIApplication {
 public:
  static UIApplication& sharedApplication();

  bool canOpenURL(const NSURL& url);
  bool canOpenURL(const std::shared_ptr<NSURL>& url) { return url && canOpenURL(*url); }
  bool openURL(const NSURL& url);
  bool openURL(const std::shared_ptr<NSURL>& url) { return url && openURL(*url); }
  void setURLOpener(std::shared_ptr<UIURLOpener> opener);
  // The opener set; nullptr until one is set or first needed (then the default).
  const std::shared_ptr<UIURLOpener>& urlOpener() const { return opener_; }
  const std::vector<std::string>& openedURLs() const { return opened_; }

  const std::shared_ptr<UIApplicationDelegate>& delegate() const { return delegate_; }
  std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }
  const std::vector<std::shared_ptr<UIWindow>>& windows() const { return windows_; }

  // Alerts: on screen now (bottom to top), and every alert ever shown, in order.
  const std::vector<std::shared_ptr<UIAlertView>>& visibleAlerts() const { return visibleAlerts_; }
  const std::vector<std::shared_ptr<UIAlertView>>& shownAlerts() const { return shownAlerts_; }

  // Start-up as UIApplicationMain does it, without running the loop: makes the delegate by its
  // registered class name, loads the main storyboard the bundle's Info names, makes a window of
  // the screen's size for its initial controller, hands the window to the delegate and makes
  // it key and visible. Throws (sys::Exception) with a clear message when any step fails.
  void launch(const std::string& delegateClassName);
  // Scripted runs take over the loop after start-up; UIApplicationMain then returns at once.
  void setRunsMainLoop(bool on) { runsMainLoop_ = on; }
  bool runsMainLoop() const { return runsMainLoop_; }

  // Forgets windows, alerts, opened URLs, delegate and opener (test isolation).
  void resetForTesting();

 private:
  friend class UIWindow;
  friend class UIAlertView;
  void windowBecameKey(const std::shared_ptr<UIWindow>& window);
  void alertShown(const std::shared_ptr<UIAlertView>& alert);
  void alertDismissed(const UIAlertView& alert);

  std::shared_ptr<UIApplicationDelegate> delegate_;
  std::shared_ptr<UIURLOpener> opener_;
  std::vector<std::string> opened_;
  std::weak_ptr<UIWindow> keyWindow_;
  std::vector<std::shared_ptr<UIWindow>> windows_;
  std::vector<std::shared_ptr<UIAlertView>> visibleAlerts_;
  std::vector<std::shared_ptr<UIAlertView>> shownAlerts_;
  bool runsMainLoop_ = true;
};

// Starts the app: launch(delegateClassName), then runs the main loop until it quits (unless a
// scripted run took the loop over). Returns the process exit code; a start-up failure is printed
// to standard error and gives 1.
int UIApplicationMain(int argc, char* argv[], const std::optional<std::string>& principalClassName,
                      const std::string& delegateClassName);
