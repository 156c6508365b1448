#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pages/WebPage.h"
#include "system/Task.h"
#include "ui/UIKitTypes.h"
#include "ui/UIStoryboard.h"
#include "ui/UIViewController.h"

class PickerChangedEventArgs;
class PickerModel;
class SplitViewController;
class UIButton;
class UILabel;
class UIPickerView;
class UIWebView;

// The first screen: the business's bids page for one of a fixed list of locations, shown in a
// web view. A slide-up picker chooses the location (fetched when the picker is closed), the
// phone button calls the bids desk, and pulling the page down past the threshold fetches it
// again. Every showing of the screen fetches the page anew behind the shell's loading overlay.
//
// Threads: handlers and view work on the main thread. Downloads run on the thread pool: those the
// picker starts are chained one after another in the order of the taps; a refresh starts at once
// beside them. Each hands its view work to the main thread and waits for it. The overlay covering
// the screen keeps the user from starting a second download meanwhile.
class BidsController : public UIViewController {
 public:
  static constexpr const char* ClassName = "BidsController";

  // The locations the bids desk quotes, in picker order.
  static constexpr std::array<const char*, 30> BuiltInLocationNames{
      "Prairie Junction", "Cedar Bend",     "Willow Creek", "North Fork",        "Harlan Flats",
      "Mill Ridge",       "Sioux Crossing", "Elm Grove",    "Oak Hollow",        "Stony Point",
      "Maple Rapids",     "Red Cedar",      "Three Rivers", "Bluestem",          "Clearwater",
      "Fox Run",          "Granite Bend",   "Hawk Point",   "Iron Springs",      "Juniper Hill",
      "Kettle Lake",      "Long Prairie",   "Meadow Vale",  "New Haven Station", "Pine Bluff",
      "Quail Ridge",      "Rock Valley",    "Sandy Creek",  "Twin Lakes",        "West Branch"};
  // The index of the location shown first.
  static constexpr size_t InitialLocationIndex = 6;
  // The two values every page request carries (the markets request too): the business's site
  // and the layout for phones.
  static constexpr const char* SiteRequestValue = "grainbelt-coop";
  static constexpr const char* LayoutRequestValue = "mobile";
  // The page gets its width right after its head start tag (WebPage::EndOfHeadTag), or at its
  // very start when it has none.
  static constexpr const char* WidthPrefix = "<meta name=\"viewport\" content=\"width=";
  static constexpr const char* WidthSuffix = ", user-scalable=no\" />";
  static constexpr const char* BidsPhoneUrl = "tel:5550104210";
  static constexpr const char* DoneCaption = "Done";
  static constexpr double PickerSlideSeconds = 0.25;
  static constexpr double PageBottomInset = 50;

  BidsController();

  // Registers the class and its outlets with the storyboard registry under ClassName.
  static void Register();

  void Initialize(SplitViewController* shell);
  void viewDidLoad() override;                  // ViewDidLoad
  void viewWillAppear(bool animated) override;  // ViewWillAppear

  void DownloadBidsPage();
  void ShowPage();
  void RefreshPage();
  void BuildLocationPicker();
  void AnimatePicker(CGPoint center);

  void ToggleLocationPicker();
  void CallBidsPhone();
  void ClosePicker();
  void OnWebViewScrolled();
  void OnPickerValueChanged(const PickerChangedEventArgs& args);

  void ReleaseOutlets();

  sys::TaskPtr BackgroundTask() const { return BackgroundTask_; }
  void SetBackgroundTask(sys::TaskPtr task) { BackgroundTask_ = std::move(task); }

  // The page text and the location are also touched by download tasks; read and write them
  // through these.
  std::string PageHtml() const;
  std::string SelectedLocation() const;
  void SetSelectedLocation(std::string location);

  SplitViewController* Shell = nullptr;
  std::shared_ptr<UIViewController> PickerPanel;
  std::shared_ptr<const std::vector<std::string>> LocationNames;

  // Outlets.
  std::shared_ptr<UIButton> LocationButton;
  std::shared_ptr<UIView> MainView;
  std::shared_ptr<UIButton> PhoneNumButton;
  std::shared_ptr<UILabel> PhoneText;
  std::shared_ptr<UIWebView> WebView;

  CGPoint PickerShownCenter{};
  CGPoint PickerHiddenCenter{};
  bool RefreshArmed = true;
  bool PickerShown = false;

 private:
  // The picker-driven download: hides the picker and chains the next fetch to the last one.
  void FetchChosenLocation();
  // Puts the picker's selection on the selected location (the one whose page is shown).
  void SelectShownLocation();
  std::weak_ptr<BidsController> Weak();

  mutable std::mutex PageMutex_;  // guards SelectedLocation_
  DownloadedPage page_;
  std::string SelectedLocation_;
  sys::TaskPtr BackgroundTask_;
  std::shared_ptr<PickerModel> Picker_;
  std::shared_ptr<UIPickerView> PickerView_;
};
