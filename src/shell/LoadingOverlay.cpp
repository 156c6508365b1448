/*
 * Builds a dimming view with a spinner and a caption around its centre, and ties its life to one
 * request. ShowOver puts it on the shell's view and records it as current; HideShown clears that
 * record if it still matches and starts the fade, whose completion takes the view out of the tree.
 */
#include "shell/LoadingOverlay.h"

#include "shell/SplitViewController.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"

namespace {

constexpr double kAlpha = static_cast<double>(0.55f);
constexpr double kFadeSeconds = 0.5;
constexpr double kGapFromCentre = 20;
constexpr double kCaptionInset = 10;
constexpr double kCaptionHeight = 22;
constexpr UIViewAutoresizing kFlexibleSize =
    UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
// With all four margins flexible and the size fixed, the spinner and caption keep their place
// around the centre when the overlay is resized.
constexpr UIViewAutoresizing kFlexibleMargins =
    UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
    UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;

}  // namespace

LoadingOverlay::LoadingOverlay(const CGRect& frame) : UIView(frame) {
  Build();
}

void LoadingOverlay::Build() {
  setBackgroundColor(UIColor::blackColor());
  setAlpha(kAlpha);
  setAutoresizingMask(kFlexibleSize);

  // Positions are worked out once from the constructor's frame; later size changes are left to the
  // autoresizing masks. At a height of 480 the spinner ends at y = 220 and the caption starts at y
  // = 260, 20 points either side of the centre.
  const double width = frame().Width();
  const double height = frame().Height();

  Spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
  const CGSize spin =
      UIActivityIndicatorView::sizeForStyle(UIActivityIndicatorViewStyle::WhiteLarge);
  Spinner->setFrame(CGRectMake(width / 2 - spin.width / 2,
                               height / 2 - spin.height - kGapFromCentre, spin.width, spin.height));
  Spinner->setAutoresizingMask(kFlexibleMargins);
  addSubview(Spinner);
  Spinner->startAnimating();

  const double captionWidth = width - 2 * kCaptionInset;
  Caption = std::make_shared<UILabel>(CGRectMake(
      width / 2 - captionWidth / 2, height / 2 + kGapFromCentre, captionWidth, kCaptionHeight));
  Caption->setBackgroundColor(UIColor::clearColor());
  Caption->setTextColor(UIColor::whiteColor());
  Caption->setText(BusyCaption);
  Caption->setTextAlignment(NSTextAlignment::Center);
  Caption->setAutoresizingMask(kFlexibleMargins);
  addSubview(Caption);
}

void LoadingOverlay::Hide() {
  // The completion holds a weak reference: the overlay may already be gone from every tree.
  std::weak_ptr<UIView> weak = weak_from_this();
  UIView::animateWithDuration(
      kFadeSeconds,
      [weak] {
        if (auto self = weak.lock()) self->setAlpha(0);
      },
      [weak](bool /*finished*/) {
        // The finished flag is ignored, so an interrupted fade still removes the view.
        if (auto self = weak.lock()) self->removeFromSuperview();
      });
}

std::shared_ptr<LoadingOverlay> LoadingOverlay::ShowOver(SplitViewController& shell) {
  auto overlay = std::make_shared<LoadingOverlay>(UIScreen::mainScreen().bounds());
  // Only the record is replaced: an earlier request's overlay stays in the view until that request
  // hides it.
  shell.CurrentOverlay = overlay;
  shell.view()->addSubview(overlay);
  return overlay;
}

void LoadingOverlay::HideShown(SplitViewController& shell,
                               const std::shared_ptr<LoadingOverlay>& overlay) {
  if (!overlay) return;
  if (shell.CurrentOverlay == overlay) shell.CurrentOverlay.reset();
  overlay->Hide();
}
