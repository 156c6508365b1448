// Buttons: titles, colours and images per state, laid out image then title.
#include "ui/UIButton.h"

#include <algorithm>

#include "ui/UIFont.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/detail/Text.h"

namespace {
const UIColor SystemTint = UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
constexpr double DisabledTitleAlpha = 0.35;
}  // namespace

UIButton::UIButton() = default;
UIButton::UIButton(const CGRect& frame) : UIControl(frame) {}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
  // Construction makes no label or image view, so the type is in place before any layout picks a
  // colour by it.
  auto button = std::make_shared<UIButton>();
  button->type_ = type;
  return button;
}

const std::shared_ptr<UILabel>& UIButton::titleLabel() {
  if (!titleLabel_) {
    // The image view has to exist first: layoutSubviews() returns early until both subviews are
    // there. This call does not lay out by itself, as titleLabel_ is still null.
    imageView();
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->markInternal();
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    addSubview(titleLabel_);
    layoutSubviews();
  }
  return titleLabel_;
}

const std::shared_ptr<UIImageView>& UIButton::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<UIImageView>();
    imageView_->markInternal();
    // Index 0 puts the image beneath the title, which matters when insets make them overlap.
    insertSubview(imageView_, 0);
    if (titleLabel_) layoutSubviews();
  }
  return imageView_;
}

template <class T>
T UIButton::forState(const std::map<UIControlState, T>& values, UIControlState state) {
  // The lookup takes the exact combination of flags: selected and highlighted together fall back
  // to normal, not to selected. A stored empty value counts as found, so setting no title for the
  // disabled state shows none there instead of the normal one.
  if (auto it = values.find(state); it != values.end()) return it->second;
  if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
  return T{};
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state) {
  titles_[state] = std::move(title);
  refresh();
}

std::optional<std::string> UIButton::titleForState(UIControlState state) const {
  return forState(titles_, state);
}
std::optional<std::string> UIButton::currentTitle() const {
  return titleForState(state());
}

void UIButton::setTitleColor(const UIColor& color, UIControlState state) {
  titleColors_[state] = color;
  refresh();
}

UIColor UIButton::titleColorForState(UIControlState state) const {
  if (auto it = titleColors_.find(state); it != titleColors_.end()) return it->second;
  // Tests the flag rather than the whole value, so a disabled and selected button also gets the
  // disabled colour.
  const bool disabled = state & UIControlStateDisabled;
  auto normal = titleColors_.find(UIControlStateNormal);
  // Without a normal colour, types other than Custom use the tint, or light gray when disabled.
  // Custom falls through to white.
  if (normal == titleColors_.end() && type_ != UIButtonType::Custom)
    return disabled ? UIColor::lightGrayColor() : SystemTint;
  UIColor base = normal != titleColors_.end() ? normal->second : UIColor::whiteColor();
  if (!disabled) return base;
  // No colour of its own for the disabled state: the normal one, dimmed, as the platform does.
  const CGColor c = base.CGColor();
  // Scales the alpha the colour already has: 1 becomes 0.35 and 0.8 becomes 0.28.
  return UIColor::colorWithRed(c.red, c.green, c.blue, c.alpha * DisabledTitleAlpha);
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) {
  images_[state] = std::move(image);
  refresh();
}

std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const {
  return forState(images_, state);
}
std::shared_ptr<UIImage> UIButton::currentImage() const {
  return imageForState(state());
}

void UIButton::setFont(std::shared_ptr<UIFont> font) {
  titleLabel()->setFont(std::move(font));
}

void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets) {
  titleInsets_ = insets;
  refresh();
}

void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets) {
  imageInsets_ = insets;
  refresh();
}

void UIButton::setEnabled(bool enabled) {
  UIControl::setEnabled(enabled);
  // Has to follow the base call, because the layout picks title, colour and image by state().
  refresh();
}

void UIButton::refresh() {
  // Called for its side effect: it makes the label and the image view if needed, without which the
  // layout would do nothing.
  titleLabel();
  layoutSubviews();
}

void UIButton::subviewContentDidChange(UIView&) {
  // The layout itself changes the label and the image view; the flag keeps such changes from
  // starting it again.
  if (!layingOut_) layoutSubviews();
}

void UIButton::layoutSubviews() {
  if (layingOut_ || !titleLabel_ || !imageView_) return;
  layingOut_ = true;
  CGSize box = bounds().size;
  auto image = currentImage();
  CGSize is = image ? image->size() : CGSize{};
  is = {std::min(is.width, box.width), std::min(is.height, box.height)};
  std::string title = currentTitle().value_or("");
  titleLabel_->setText(title);
  titleLabel_->setTextColor(titleColorForState(state()));
  titleLabel_->setTextAlignment(NSTextAlignment::Center);
  imageView_->setImage(image);
  imageView_->setHidden(!image);

  // Measured with the label's own font, or size 15 if it has none, so a font change alters the
  // layout.
  CGSize ts = title.empty()
                  ? CGSize{}
                  : gfx::MeasureText(title, ui::detail::FontOr(titleLabel_->font(), 15)->Spec());
  // Example: box 100, image 40, title 80. Without insets the room is 60, so the title is cut to
  // 60. With a left title inset of -40 the room is 100, the title keeps 80 and x0 is -10; its
  // frame then starts at -10 + 40 - 20 = 10, centred in the box. The lower limit of 0 keeps large
  // insets from giving a negative width.
  double room = std::max(0.0, box.width - is.width - (titleInsets_.left + titleInsets_.right));
  double tw = std::min(ts.width, room);
  double x0 = (box.width - (is.width + tw)) / 2;
  imageView_->setFrame(
      {{x0 + (imageInsets_.left - imageInsets_.right) / 2,
        (box.height - is.height) / 2 + (imageInsets_.top - imageInsets_.bottom) / 2},
       is});
  titleLabel_->setFrame(
      {{x0 + is.width + (titleInsets_.left - titleInsets_.right) / 2,
        (box.height - ts.height) / 2 + (titleInsets_.top - titleInsets_.bottom) / 2},
       {tw, ts.height}});
  layingOut_ = false;
}

std::string UIButton::dumpDetails() const {
  auto title = currentTitle();
  // No title gives an empty string, while an empty title still goes through Quoted().
  return title ? ui::detail::Quoted(*title) : std::string();
}
