// The standard controls: UIControl, UILabel, UIImageView, UIButton, UITextField,
// UIActivityIndicatorView, UIScrollView, UIWebView, UIPickerView and UIDatePicker.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/NSData.h"
#include "foundation/NSNotificationCenter.h"
#include "graphics/CGContext.h"
#include "system/Culture.h"
#include "system/DateTime.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIButton.h"
#include "ui/UIDatePicker.h"
#include "ui/UIFont.h"
#include "ui/UIGraphics.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIPickerView.h"
#include "ui/UIScrollView.h"
#include "ui/UITextField.h"
#include "ui/UIWebView.h"
#include "ui/detail/Text.h"

namespace ui::detail {

// Escapes quotes, backslashes, line breaks and tabs so that a dumped value stays on one line and
// its end is clear. Other bytes, including those of UTF-8 sequences, pass through unchanged.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Skips UTF-8 continuation bytes (10xxxxxx), so the cut never falls inside a character. For "aéb"
// and count 2, characters start at bytes 0, 1 and 3; the start at 3 finds seen equal to 2, and the
// first three bytes, "aé", are returned.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) return text.substr(0, i);
  }
  return text;
}

// Counts the bytes that are not continuation bytes, which gives code points; a letter followed by
// a combining accent counts as two.
size_t CharacterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace ui::detail

namespace {

// Returns a reference, so the fallback fonts are static and a font passed in must outlive the
// result. The size matters only when no font is set, and anything other than 15 gives the 17 point
// font.
const std::shared_ptr<UIFont>& FontOr(const std::shared_ptr<UIFont>& font, double size) {
  static const auto f15 = UIFont::systemFontOfSize(15);
  static const auto f17 = UIFont::systemFontOfSize(17);
  if (font) return font;
  return size == 15 ? f15 : f17;
}

// Draws one line of text aligned in a rectangle, cut with an ellipsis when it does not fit.
void DrawLine(CGContext& ctx, const std::string& text, const gfx::FontSpec& font,
              const CGRect& rect, NSTextAlignment alignment, const UIColor& color,
              bool underline = false) {
  gfx::TextOptions natural;
  natural.underline = underline;
  // Measured without a width limit first, to learn whether the line fits. Text 60 wide centred in
  // 100 starts 20 in; text 120 wide is limited to 100 with an ellipsis and starts at the left edge
  // whatever the alignment.
  CGSize size = gfx::MeasureText(text, font, natural);
  double x = rect.X();
  gfx::TextOptions options = natural;
  if (size.width > rect.Width()) {
    options.width = std::max(rect.Width(), 1.0);
    options.ellipsize = gfx::TextEllipsize::End;
  } else if (alignment == NSTextAlignment::Center) {
    x += (rect.Width() - size.width) / 2;
  } else if (alignment == NSTextAlignment::Right) {
    x += rect.Width() - size.width;
  }
  double y = rect.Y() + (rect.Height() - size.height) / 2;
  ctx.SaveState();
  ctx.SetFillColor(color.CGColor());
  gfx::DrawText(ctx, text, font, {{x, y}, {std::max(rect.Width(), size.width), size.height}},
                options);
  ctx.RestoreState();
}

}  // namespace

// UIControl

UIControlState UIControl::state() const {
  // The bits combine, so a disabled and selected control reports both. UIButton uses the combined
  // value as the key for its titles, colours and images.
  UIControlState s = UIControlStateNormal;
  if (!enabled_) s |= UIControlStateDisabled;
  if (selected_) s |= UIControlStateSelected;
  if (highlighted_) s |= UIControlStateHighlighted;
  return s;
}

// Turns the event mask into calls of f on the matching event members, in this fixed order. Adding,
// removing and raising all go through here, so an event bit without a line here has no effect.
template <class F>
void UIControl::forEachEvent(UIControlEvents events, F&& f) {
  if (events & UIControlEventTouchDown) f(TouchDown);
  if (events & UIControlEventTouchUpInside) f(TouchUpInside);
  if (events & UIControlEventValueChanged) f(ValueChanged);
  if (events & UIControlEventEditingDidBegin) f(EditingDidBegin);
  if (events & UIControlEventEditingChanged) f(EditingChanged);
  if (events & UIControlEventEditingDidEnd) f(EditingDidEnd);
}

UIControl::Handler UIControl::addTarget(std::function<void(UIControl&)> action,
                                        UIControlEvents events) {
  // One handler object is added to every chosen event, so the returned value can later be removed
  // from all of them or from some.
  auto handler = sys::Event<UIControl&>::MakeHandler(std::move(action));
  forEachEvent(events, [&](sys::Event<UIControl&>& e) { e.Add(handler); });
  return handler;
}

UIControl::Handler UIControl::addTarget(std::function<void()> action, UIControlEvents events) {
  return addTarget([action = std::move(action)](UIControl&) { action(); }, events);
}

// Events outside the mask keep the handler, so a caller must pass every event it wants to detach
// from.
void UIControl::removeTarget(const Handler& handler, UIControlEvents events) {
  forEachEvent(events, [&](sys::Event<UIControl&>& e) { e.Remove(handler); });
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
  ui::AssertMainThread();
  auto self = shared_from_this();  // a handler may drop the last other reference
  forEachEvent(events, [&](sys::Event<UIControl&>& e) { e.Raise(*this); });
}

// A tap raises TouchDown and then TouchUpInside, the order forEachEvent sets. A disabled control
// raises nothing but still returns true.
bool UIControl::touchEnded(CGPoint) {
  if (enabled_) sendActionsForControlEvents(UIControlEventTouchDown | UIControlEventTouchUpInside);
  return true;
}

std::string UIControl::dumpDetails() const {
  return {};
}

// UILabel

UILabel::UILabel() = default;
UILabel::UILabel(const CGRect& frame) : UIView(frame) {}

void UILabel::setText(std::string text) {
  text_ = std::move(text);
  // Plain text replaces the attributed string, and with it any underline it carried.
  attributed_.reset();
  notifyContentChanged();
}

void UILabel::setAttributedText(NSAttributedString text) {
  // text_ mirrors the attributed string, so drawing and dumps read one field. It has to be copied
  // before the move below, which can leave text.string empty.
  text_ = text.string;
  attributed_ = std::move(text);
  notifyContentChanged();
}

void UILabel::setFont(std::shared_ptr<UIFont> font) {
  font_ = std::move(font);
  notifyContentChanged();
}

void UILabel::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx || text_.empty()) return;
  const auto& font = FontOr(font_, 17)->Spec();
  bool underline = false;
  // The underline attribute applies to the whole text; it is on when the attribute exists with a
  // value other than 0.
  if (attributed_) {
    auto it = attributed_->attributes.find(NSUnderlineStyleAttributeName);
    underline = it != attributed_->attributes.end() && it->second != 0;
  }
  ctx->SaveState();
  ctx->ClipToRect(rect);
  // Only exactly one line takes the ellipsis path. Any other count, 0 included, goes to the
  // wrapping layout as maxLines.
  if (numberOfLines_ == 1) {
    DrawLine(*ctx, text_, font, rect, alignment_, textColor_, underline);
  } else {
    gfx::TextOptions options;
    options.width = rect.Width();
    options.wrap =
        lineBreakMode_ == NSLineBreakMode::CharWrapping ? gfx::TextWrap::Char : gfx::TextWrap::Word;
    options.maxLines = static_cast<int>(numberOfLines_);
    options.align = alignment_ == NSTextAlignment::Center  ? gfx::TextAlign::Center
                    : alignment_ == NSTextAlignment::Right ? gfx::TextAlign::Right
                                                           : gfx::TextAlign::Left;
    options.underline = underline;
    CGSize size = gfx::MeasureText(text_, font, options);
    // Centres the block: text 40 high in a label 100 high starts 30 down. Text taller than the
    // label starts at its top, so the clip cuts off the end rather than the beginning.
    double y = std::max(0.0, (rect.Height() - size.height) / 2);
    ctx->SetFillColor(textColor_.CGColor());
    gfx::DrawText(*ctx, text_, font, {{rect.X(), rect.Y() + y}, {rect.Width(), size.height}},
                  options);
  }
  ctx->RestoreState();
}

std::string UILabel::dumpDetails() const {
  return ui::detail::Quoted(text_);
}

// UIImageView

UIImageView::UIImageView(std::shared_ptr<UIImage> image) : image_(std::move(image)) {
  if (image_) setFrame({{0, 0}, image_->size()});
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
  image_ = std::move(image);
  notifyContentChanged();
}

void UIImageView::drawRect(const CGRect& rect) {
  if (image_) image_->drawInRect(rect);
}

// UIButton

namespace {
const UIColor SystemTint = UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
}

UIButton::UIButton() = default;
UIButton::UIButton(const CGRect& frame) : UIControl(frame) {}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
  auto button = std::make_shared<UIButton>();
  button->type_ = type;
  return button;
}

// Creates the label on first use. The image view is made first because layoutSubviews does nothing
// until both exist, and it sits at index 0 so that the label is drawn above it.
const std::shared_ptr<UILabel>& UIButton::titleLabel() {
  if (!titleLabel_) {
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
    insertSubview(imageView_, 0);
    if (titleLabel_) layoutSubviews();
  }
  return imageView_;
}

// Looks for the exact state, then Normal, then gives an empty value. A combined state does not
// fall back to one of its bits: disabled plus selected ignores an entry for Disabled alone. A
// stored null image or empty optional counts as found and hides the Normal entry.
template <class T>
T UIButton::forState(const std::map<UIControlState, T>& values, UIControlState state) {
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
  // forState would give a default UIColor when neither entry exists, so that case is kept apart
  // and decided by the button type and the disabled bit.
  if (titleColors_.count(state) || titleColors_.count(UIControlStateNormal))
    return forState(titleColors_, state);
  if (type_ == UIButtonType::Custom) return UIColor::whiteColor();
  return state & UIControlStateDisabled ? UIColor::lightGrayColor() : SystemTint;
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

// The label owns the font; layoutSubviews reads it back from there to measure the title.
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
  // Enabling changes the state bits, so the title, colour and image have to be chosen again.
  refresh();
}

// titleLabel() makes sure both subviews exist, without which layoutSubviews would return at once.
void UIButton::refresh() {
  titleLabel();
  layoutSubviews();
}

// layoutSubviews changes both subviews itself; the flag keeps a notice caused by that from
// starting another layout.
void UIButton::subviewContentDidChange(UIView&) {
  if (!layingOut_) layoutSubviews();
}

void UIButton::layoutSubviews() {
  if (layingOut_ || !titleLabel_ || !imageView_) return;
  // Nothing below may return early, or the flag would stay set and block every later layout.
  layingOut_ = true;
  CGSize box = bounds().size;
  auto image = currentImage();
  // Width and height are limited to the box separately, so a large image is squeezed to fit rather
  // than scaled in proportion.
  CGSize is = image ? image->size() : CGSize{};
  is = {std::min(is.width, box.width), std::min(is.height, box.height)};
  std::string title = currentTitle().value_or("");
  // Text, colour and alignment set directly on the label are overwritten here; the per-state maps
  // decide the first two, and the alignment is fixed.
  titleLabel_->setText(title);
  titleLabel_->setTextColor(titleColorForState(state()));
  titleLabel_->setTextAlignment(NSTextAlignment::Center);
  imageView_->setImage(image);
  imageView_->setHidden(!image);

  CGSize ts =
      title.empty() ? CGSize{} : gfx::MeasureText(title, FontOr(titleLabel_->font(), 15)->Spec());
  // Image and title are centred as one row. With a box 100 wide, an image of 20 and a title of 50
  // without insets, room is 80 and x0 is 15, so the image covers 15 to 35 and the title 35 to 85.
  // A title of 90 is cut to 80 and x0 becomes 0.
  double room = std::max(0.0, box.width - is.width - (titleInsets_.left + titleInsets_.right));
  double tw = std::min(ts.width, room);
  double x0 = (box.width - (is.width + tw)) / 2;
  // Insets shift each part by half their difference, as the centre of an inset box moves: left 10
  // and right 0 push it 5 to the right. Only the title's left and right insets also take room
  // away.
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
  // No title gives an empty string, while a title that is set but empty gives a pair of quotes.
  return title ? ui::detail::Quoted(*title) : std::string();
}

// UITextField

namespace {
// The one slot for the field being edited, so at most one field holds the focus. The pointer is
// weak: the slot keeps no field alive and reads as empty once the field is gone.
std::weak_ptr<UITextField>& FirstResponder() {
  static std::weak_ptr<UITextField> responder;
  return responder;
}
constexpr const char* SecureBullet = "\u2022";
}  // namespace

UITextField::UITextField() = default;
UITextField::UITextField(const CGRect& frame) : UIControl(frame) {}

// Raises no event and posts no notification; typeText is the path that announces a change.
void UITextField::setText(std::string text) {
  text_ = std::move(text);
}

bool UITextField::textFieldShouldReturn() {
  ui::AssertMainThread();
  auto self = shared_from_this();
  bool result = true;
  // Every handler runs and the last one's answer counts; with no handlers the answer is true. The
  // loop walks a copy, so a handler may change the list.
  for (auto handlers = shouldReturn_; auto& h : handlers) result = h(*this);
  return result;
}

bool UITextField::becomeFirstResponder() {
  auto self = std::dynamic_pointer_cast<UITextField>(shared_from_this());
  // Set before the event goes out, so handlers already see this field as first responder.
  FirstResponder() = self;
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  return true;
}

bool UITextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  // Cleared before the event goes out, so a handler that calls resignFirstResponder again returns
  // at the check above instead of raising the event twice.
  FirstResponder().reset();
  sendActionsForControlEvents(UIControlEventEditingDidEnd);
  return true;
}

bool UITextField::isFirstResponder() const {
  return FirstResponder().lock().get() == this;
}

// Replaces the whole text rather than appending to it. The new text is stored first, then control
// targets are told, then observers of the notification centre.
void UITextField::typeText(std::string text) {
  text_ = std::move(text);
  sendActionsForControlEvents(UIControlEventEditingChanged);
  NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                             this);
}

std::string UITextField::shownText() const {
  if (!secure_) return text_;
  std::string bullets;
  // One bullet for each code point, not each byte: "né" is three bytes but shows two bullets.
  // Drawing and dumpDetails both use this result, so neither contains the text of a secure field.
  for (size_t i = 0, n = ui::detail::CharacterCount(text_); i < n; ++i) bullets += SecureBullet;
  return bullets;
}

// Replaces the UIControl behaviour: a tap starts editing and raises EditingDidBegin instead of the
// touch events.
bool UITextField::touchEnded(CGPoint) {
  if (isEnabled()) becomeFirstResponder();
  return true;
}

void UITextField::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  ctx->SaveState();
  ctx->SetStrokeColor(UIColor::colorWithWhite(0.8, 1).CGColor());
  // Moving the border in by half a unit keeps a line one unit wide inside the rectangle.
  ctx->StrokeRect({{rect.X() + 0.5, rect.Y() + 0.5}, {rect.Width() - 1, rect.Height() - 1}});
  ctx->RestoreState();
  std::string shown = shownText();
  // The placeholder stands in only when there is no text, and it is shown readable even in a
  // secure field.
  bool placeholder = shown.empty();
  if (placeholder) shown = placeholder_;
  if (shown.empty()) return;
  // Leaves 4 units on each side; a field narrower than 8 gets width 0 instead of a negative one.
  CGRect inner{{rect.X() + 4, rect.Y()}, {std::max(0.0, rect.Width() - 8), rect.Height()}};
  DrawLine(*ctx, shown, FontOr(font_, 17)->Spec(), inner, alignment_,
           placeholder ? UIColor::colorWithWhite(0.7, 1) : textColor_);
}

std::string UITextField::dumpDetails() const {
  return ui::detail::Quoted(shownText());
}

// UIActivityIndicatorView

CGSize UIActivityIndicatorView::sizeForStyle(UIActivityIndicatorViewStyle style) {
  return style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSize{37, 37} : CGSize{20, 20};
}

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRect{{0, 0}, sizeForStyle(style)}), style_(style) {
  // Stays hidden until startAnimating or setHidesWhenStopped(false) shows it.
  setHidden(true);
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
  style_ = style;
  // The style fixes the size, so a size set by the caller is lost here; only the origin is kept.
  setFrame({frame().origin, sizeForStyle(style)});
}

void UIActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  // Takes effect at once on a stopped indicator, hiding or showing it. A running one stays as it
  // is, and stopAnimating applies the setting later.
  if (!animating_) setHidden(on);
}

void UIActivityIndicatorView::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  double white = style_ == UIActivityIndicatorViewStyle::Gray ? 0.5 : 1.0;
  CGPoint c = rect.Center();
  double outer = std::min(rect.Width(), rect.Height()) / 2, inner = outer / 2;
  ctx->SaveState();
  ctx->SetLineWidth(std::max(1.5, outer / 6));
  // Twelve spokes, 30 degrees apart, run from half the radius to the full radius. Opacity grows
  // from 0.25 for the first to 1 for the last; 0.75 * i is a double, so dividing by 11 does not
  // truncate.
  for (int i = 0; i < 12; ++i) {
    double a = i * std::numbers::pi / 6;
    ctx->SetStrokeColor(UIColor::colorWithWhite(white, 0.25 + 0.75 * i / 11).CGColor());
    ctx->MoveToPoint(c.x + inner * std::cos(a), c.y + inner * std::sin(a));
    ctx->AddLineToPoint(c.x + outer * std::cos(a), c.y + outer * std::sin(a));
    ctx->StrokePath();
  }
  ctx->RestoreState();
}

// UIScrollView

UIScrollView::UIScrollView() {
  setClipsToBounds(true);
}
UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame) {
  setClipsToBounds(true);
}

void UIScrollView::setContentOffset(CGPoint offset) {
  ui::AssertMainThread();
  // The content offset is the origin of the bounds, so scrolling changes that origin and keeps the
  // size.
  setBounds({offset, bounds().size});
  didScroll();
  // A Scrolled handler may drop the last other reference to this view.
  auto self = shared_from_this();
  Scrolled.Raise(*this);
}

void UIScrollView::setContentOffset(CGPoint offset, bool) {
  // The flag is ignored: the offset changes at once.
  setContentOffset(offset);
}

// UIWebView

UIWebView::UIWebView() = default;
UIWebView::UIWebView(const CGRect& frame) : UIView(frame) {}

// Created on first request. Until then drawRect has no offset to apply and draws the text from the
// top.
const std::shared_ptr<UIScrollView>& UIWebView::scrollView() {
  if (!scrollView_) {
    scrollView_ = std::make_shared<UIScrollView>(bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    scrollView_->markInternal();
    addSubview(scrollView_);
  }
  return scrollView_;
}

namespace {

bool IsTextType(const std::string& mime) {
  return mime.rfind("text/", 0) == 0;
}

// Takes the text between "&" and ";" and returns it as UTF-8. Names are matched with their case,
// and an unknown one comes back as it was written, so "&copy;" stays "&copy;".
std::string DecodeEntity(const std::string& name) {
  static const std::pair<const char*, const char*> named[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  for (auto [n, v] : named)
    if (name == n) return v;
  if (name.size() > 1 && name[0] == '#') {
    long code = name[1] == 'x' || name[1] == 'X' ? std::strtol(name.c_str() + 2, nullptr, 16)
                                                 : std::strtol(name.c_str() + 1, nullptr, 10);
    // strtol gives 0 when there are no digits, so "&#zz;" yields nothing, just like a code beyond
    // the Unicode range.
    if (code <= 0 || code > 0x10FFFF) return {};
    std::string out;
    auto cp = static_cast<unsigned long>(code);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Two-byte form: code 233 (é) gives 0xC0 | 3 = 0xC3, then 0x80 | 41 = 0xA9. The longer forms
      // split off further groups of six bits in the same way.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
  }
  return "&" + name + ";";
}

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative char values. The length does not
  // change, so a position found in the lowered copy is valid in the original.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Works in two passes. The first drops tags, decodes entities and writes a line break for block
// elements; the second tidies white space. "<p>A  b</p><p>c</p>" first becomes "\nA  b\n\nc\n" and
// then "A b\nc".
std::string UIWebView::TextOfHtml(const std::string& html) {
  std::string raw;
  const std::string lowered = Lower(html);  // for finding the closing tags of skipped elements
  size_t i = 0;
  while (i < html.size()) {
    char c = html[i];
    if (c == '<') {
      if (html.compare(i, 4, "<!--") == 0) {
        auto end = html.find("-->", i + 4);
        // A comment that is never closed swallows the rest of the document.
        i = end == std::string::npos ? html.size() : end + 3;
        continue;
      }
      auto end = html.find('>', i);
      // A "<" with no ">" after it ends the scan; the text collected so far is still returned.
      if (end == std::string::npos) break;
      std::string tag = Lower(html.substr(i + 1, end - i - 1));
      if (tag.empty()) {
        i = end + 1;
        continue;
      }
      // The name ends at white space or a slash. For a closing tag the search starts at 1 so that
      // its own slash stays: "br/" gives "br", while "/p" stays "/p". The empty-tag check above
      // makes tag[0] valid.
      std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/", tag[0] == '/' ? 1 : 0));
      i = end + 1;
      for (const char* skipped : {"script", "style", "head", "title"}) {
        if (name == skipped) {
          // Searching the lowered copy also finds "</SCRIPT>". When the closing tag has no ">",
          // npos + 1 wraps to 0, and the check after it turns that into the end of the document,
          // so the loop cannot start over.
          auto close = lowered.find(std::string("</") + skipped, i);
          i = close == std::string::npos ? html.size() : html.find('>', close) + 1;
          if (i == 0) i = html.size();
          break;
        }
      }
      static const char* breaking[] = {"br",  "p",   "/p",  "div", "/div", "tr",  "/tr",    "li",
                                       "/h1", "/h2", "/h3", "/h4", "/h5",  "/h6", "/table", "hr"};
      for (const char* b : breaking)
        if (name == b) raw += '\n';
      // Table cells read as words on their row, as a browser lays them out side by side.
      if (name == "td" || name == "th") raw += ' ';
      continue;
    }
    if (c == '&') {
      auto end = html.find(';', i);
      // The distance limit keeps a bare "&" in running text from being joined to a semicolon far
      // away; it is then copied as it stands. "&#x10FFFF;" has a distance of 9 and fits.
      if (end != std::string::npos && end - i <= 10) {
        raw += DecodeEntity(html.substr(i + 1, end - i - 1));
        i = end + 1;
        continue;
      }
    }
    raw += c;
    ++i;
  }
  // Collapse white space within lines; drop empty lines.
  std::string out, line;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) {
      if (!out.empty()) out += '\n';
      out += line;
    }
    line.clear();
  };
  for (char c : raw) {
    if (c == '\n') {
      flush();
    } else if (c == ' ' || c == '\t' || c == '\r') {
      // Adds a space only after other text and never two in a row, so flush has just the trailing
      // one to remove.
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  // The last line may have no break after it, so it is flushed here.
  flush();
  return out;
}

namespace {

// What we can show of a document we cannot render: its kind and its size.
std::string DocumentSummary(const std::vector<std::uint8_t>& bytes, const std::string& mimeType) {
  // The leading bytes outweigh the declared type: a PDF delivered as "application/octet-stream" is
  // still called PDF. The size check comes first so that std::equal cannot read past a short
  // document.
  static const std::string kPdfMagic = "%PDF-";
  bool pdf = bytes.size() >= kPdfMagic.size() &&
             std::equal(kPdfMagic.begin(), kPdfMagic.end(), bytes.begin());
  return (pdf ? std::string("PDF") : mimeType) + " document, " + std::to_string(bytes.size()) +
         " bytes";
}

}  // namespace

void UIWebView::show(std::vector<std::uint8_t> bytes, std::string mimeType, std::string encoding,
                     std::shared_ptr<NSURL> baseURL) {
  ui::AssertMainThread();
  content_ = std::move(bytes);
  mimeType_ = std::move(mimeType);
  encoding_ = std::move(encoding);
  baseURL_ = std::move(baseURL);
  ++loads_;
  std::string asText(content_.begin(), content_.end());
  // All load methods end up here. HTML has to be tested before the "text/" prefix, which it also
  // matches, or its tags would be shown as text.
  if (mimeType_ == "text/html")
    text_ = TextOfHtml(asText);
  else if (IsTextType(mimeType_))
    text_ = asText;
  else
    text_ = DocumentSummary(content_, mimeType_);
  setNeedsDisplay();
}

void UIWebView::loadHTMLString(const std::string& html, const std::shared_ptr<NSURL>& baseURL) {
  show({html.begin(), html.end()}, "text/html", "utf-8", baseURL);
}

void UIWebView::loadData(const NSData& data, const std::string& mimeType,
                         const std::string& textEncodingName,
                         const std::shared_ptr<NSURL>& baseURL) {
  show(data.data(), mimeType, textEncodingName, baseURL);
}

void UIWebView::loadData(const std::shared_ptr<NSData>& data, const std::string& mimeType,
                         const std::string& textEncodingName,
                         const std::shared_ptr<NSURL>& baseURL) {
  // Null data is shown as a document of zero bytes and still counts as a load.
  show(data ? data->data() : std::vector<std::uint8_t>{}, mimeType, textEncodingName, baseURL);
}

void UIWebView::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx || text_.empty()) return;
  gfx::FontSpec font{14, false};
  gfx::TextOptions options;
  options.wrap = gfx::TextWrap::Word;
  // Leaves a margin of 8 on each side; the 16 added to the content height below is the same margin
  // at top and bottom.
  options.width = std::max(1.0, rect.Width() - 16);
  CGSize size = gfx::MeasureText(text_, font, options);
  // Keep the scroll view's content size in step with what is shown.
  if (scrollView_) scrollView_->setContentSize({rect.Width(), size.height + 16});
  // The text moves up by the scroll offset: at offset 30 it starts at 8 - 30, which is 22 above
  // the top edge, and the clip hides that part.
  double offset = scrollView_ ? scrollView_->contentOffset().y : 0;
  ctx->SaveState();
  ctx->ClipToRect(rect);
  ctx->SetFillColor(UIColor::blackColor().CGColor());
  gfx::DrawText(*ctx, text_, font,
                {{rect.X() + 8, rect.Y() + 8 - offset}, {options.width, size.height}}, options);
  ctx->RestoreState();
}

std::string UIWebView::dumpDetails() const {
  // An empty type means nothing to report, as before the first load.
  if (mimeType_.empty()) return {};
  std::string out = mimeType_ + " " + std::to_string(content_.size());
  if (!text_.empty()) {
    // Line breaks become spaces before Quoted would write them as "\n". The cut to 80 characters
    // comes before quoting, so it cannot split an escape or lose the closing quote.
    std::string flat = text_;
    for (auto& c : flat)
      if (c == '\n') c = ' ';
    out += " " + ui::detail::Quoted(ui::detail::FirstCharacters(flat, 80));
  }
  return out;
}

// UIPickerView

UIPickerView::UIPickerView() = default;
UIPickerView::UIPickerView(const CGRect& frame) : UIView(frame) {}

void UIPickerView::setModel(std::shared_ptr<UIPickerViewModel> model) {
  model_ = std::move(model);
  reloadAllComponents();
}

long UIPickerView::numberOfComponents() {
  return model_ ? model_->numberOfComponentsInPickerView(*this) : 0;
}

long UIPickerView::numberOfRowsInComponent(long component) {
  return model_ ? model_->numberOfRowsInComponent(*this, component) : 0;
}

// Keeps the selections that still exist and brings the others into range: with 3 rows left,
// selection 5 becomes 2, and with no rows it becomes 0. Added components start at row 0.
void UIPickerView::reloadAllComponents() {
  auto n = static_cast<size_t>(std::max(0L, numberOfComponents()));
  selected_.resize(n, 0);
  for (size_t c = 0; c < n; ++c)
    selected_[c] = std::clamp(selected_[c], 0L,
                              std::max(0L, numberOfRowsInComponent(static_cast<long>(c)) - 1));
  setNeedsDisplay();
}

// Stores the row without asking the model or telling it. The list grows as needed, so a row can be
// chosen before a model is set; reloadAllComponents then limits it to the rows there are.
void UIPickerView::selectRow(long row, long component, bool) {
  if (component < 0) return;
  if (selected_.size() <= static_cast<size_t>(component))
    selected_.resize(static_cast<size_t>(component) + 1, 0);
  selected_[static_cast<size_t>(component)] = row;
}

// Gives -1 for a component that has no entry, which differs from row 0.
long UIPickerView::selectedRowInComponent(long component) const {
  if (component < 0 || static_cast<size_t>(component) >= selected_.size()) return -1;
  return selected_[static_cast<size_t>(component)];
}

// The checked way to choose a row: unlike selectRow it refuses anything outside the model's range
// and reports the choice through didSelectRow. The selection is stored first, so the model can
// read it back.
bool UIPickerView::pickRow(long row, long component) {
  ui::AssertMainThread();
  if (!model_ || component < 0 || component >= numberOfComponents() || row < 0 ||
      row >= numberOfRowsInComponent(component))
    return false;
  selectRow(row, component, true);
  auto self = shared_from_this();
  // Held locally because didSelectRow may set another model or drop the view while it is still
  // running.
  auto model = model_;
  model->didSelectRow(*this, row, component);
  return true;
}

bool UIPickerView::touchEnded(CGPoint point) {
  if (!model_ || numberOfComponents() == 0) return true;
  long components = numberOfComponents();
  double width = bounds().Width() / static_cast<double>(components);
  // With three components in a width of 300, x = 250 gives 250 / 100 = 2, the last one. The clamp
  // catches points on or beyond the edges.
  long component = std::clamp(static_cast<long>(point.x / width), 0L, components - 1);
  double rowHeight = model_->rowHeightForComponent(*this, component);
  // The selected row lies at mid-height, so the distance from there counts rows: with height 200
  // and rows of 40, a tap at y = 150 gives lround(1.25) = 1, the next row. pickRow refuses a
  // result past either end.
  long row = selectedRowInComponent(component) +
             std::lround((point.y - bounds().Height() / 2) / std::max(rowHeight, 1.0));
  pickRow(row, component);
  return true;
}

void UIPickerView::drawRect(const CGRect& rect) {
  auto* ctx = UIGraphicsGetCurrentContext();
  if (!ctx || !model_) return;
  long components = numberOfComponents();
  if (components <= 0) return;
  double width = rect.Width() / static_cast<double>(components);
  for (long c = 0; c < components; ++c) {
    double rowHeight = std::max(model_->rowHeightForComponent(*this, c), 1.0);
    long rows = numberOfRowsInComponent(c);
    long sel = selectedRowInComponent(c);
    double mid = rect.Height() / 2;
    // Rows needed on each side of the selected one: a mid of 100 and rows of 40 give 2 + 1 = 3, so
    // a row that is only partly visible is drawn too.
    long reach = static_cast<long>(mid / rowHeight) + 1;
    for (long r = std::max(0L, sel - reach); r < std::min(rows, sel + reach + 1); ++r) {
      // The selected row is centred on mid and the others lie whole rows away: with mid 100 and
      // rows of 40 it covers 80 to 120, and the next one 120 to 160.
      CGRect cell{{width * static_cast<double>(c), mid + (r - sel) * rowHeight - rowHeight / 2},
                  {width, rowHeight}};
      auto color = r == sel ? UIColor::blackColor() : UIColor::grayColor();
      DrawLine(*ctx, model_->titleForRow(*this, r, c), gfx::FontSpec{r == sel ? 21.0 : 17.0, false},
               cell, NSTextAlignment::Center, color);
    }
    if (showsSelectionIndicator_) {
      ctx->SaveState();
      ctx->SetStrokeColor(UIColor::lightGrayColor().CGColor());
      ctx->StrokeRect({{rect.X(), mid - rowHeight / 2}, {rect.Width(), rowHeight}});
      ctx->RestoreState();
    }
  }
}

std::string UIPickerView::dumpDetails() const {
  // The model's methods take a picker that is not const, so this const method needs the cast to
  // query them.
  auto* self = const_cast<UIPickerView*>(this);
  if (!model_ || selected_.empty() || self->numberOfComponents() == 0) return {};
  long row = selected_[0];
  // selectRow does not check its row, so the stored one may lie outside the model. Only the first
  // component is reported.
  if (row < 0 || row >= self->numberOfRowsInComponent(0)) return {};
  return "row " + std::to_string(row) + " " +
         ui::detail::Quoted(model_->titleForRow(*self, row, 0));
}

// UIDatePicker

namespace {
// Date values are seconds counted from this instant: NSDate::date subtracts it from the current
// time, and shownDate adds the seconds back. Both must use the same UTC origin.
const sys::DateTime& ReferenceDate() {
  static const sys::DateTime reference(2001, 1, 1, 0, 0, 0, sys::DateTimeKind::Utc);
  return reference;
}
}  // namespace

NSDate NSDate::date() {
  return NSDate((sys::DateTime::UtcNow() - ReferenceDate()).TotalSeconds());
}

UIDatePicker::UIDatePicker() = default;
UIDatePicker::UIDatePicker(const CGRect& frame) : UIControl(frame) {}

// Changes the date without an event; pickDate adds ValueChanged, raised after the new date is
// stored.
void UIDatePicker::setDate(NSDate date, bool) {
  date_ = date;
  setNeedsDisplay();
}

void UIDatePicker::pickDate(NSDate date) {
  setDate(date, true);
  sendActionsForControlEvents(UIControlEventValueChanged);
}

std::string UIDatePicker::shownDate() const {
  // A date that cannot be converted or formatted shows as empty text, so the exception does not
  // reach drawing or dumping.
  try {
    auto local = ReferenceDate().AddSeconds(date_.timeIntervalSinceReferenceDate()).ToLocalTime();
    return sys::Culture::FormatShortDate(local);
  } catch (const std::exception&) {
    return {};
  }
}

void UIDatePicker::drawRect(const CGRect& rect) {
  if (auto* ctx = UIGraphicsGetCurrentContext())
    DrawLine(*ctx, shownDate(), gfx::FontSpec{21, false}, rect, NSTextAlignment::Center,
             UIColor::blackColor());
}

std::string UIDatePicker::dumpDetails() const {
  return ui::detail::Quoted(shownDate());
}
