// The class registry and storyboards: reading, checking and building scenes.
#include "ui/UIStoryboard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "ui/NSBundle.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIDatePicker.h"
#include "ui/UIFont.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIPickerView.h"
#include "ui/UIScreen.h"
#include "ui/UITableView.h"
#include "ui/UITableViewController.h"
#include "ui/UITextField.h"
#include "ui/UIViewController.h"
#include "ui/UIWebView.h"
#include "ui/detail/XmlTree.h"

namespace ui {
namespace {

// Turns storyboard XML into controllers and views by way of a registry that maps class names to
// factories. Loading a file builds each scene once and throws the views away, so faults in names,
// attributes and outlets surface then; the parsed elements are kept. Instantiating a scene makes
// just the controller and notes its scene identifier. loadViewForController later builds the views
// again from the kept elements, connects the outlets and hands over the root view. Classes named
// in a file must be registered before it is loaded.
struct ControllerClass {
  ControllerFactory factory;
  std::vector<OutletBinding> outlets;
};

// One mutex guards the three maps. The built-in classes are entered by the constructor, so they
// are there before the first lookup.
struct Registry {
  std::mutex mutex;
  std::map<std::string, ControllerClass> controllers;
  std::map<std::string, ViewFactory> views;
  std::map<std::string, std::function<std::shared_ptr<UIApplicationDelegate>()>> delegates;

  Registry() {
    controllers["UIViewController"] = {[] { return std::make_shared<UIViewController>(); }, {}};
    controllers["UITableViewController"] = {
        [] { return std::make_shared<UITableViewController>(); }, {}};
    controllers["UINavigationController"] = {
        [] { return std::make_shared<UINavigationController>(); }, {}};
    views["UIView"] = [] { return std::make_shared<UIView>(); };
    views["UILabel"] = [] { return std::make_shared<UILabel>(); };
    views["UIButton"] = [] { return std::make_shared<UIButton>(); };
    views["UITextField"] = [] { return std::make_shared<UITextField>(); };
    views["UIImageView"] = [] { return std::make_shared<UIImageView>(); };
    views["UIActivityIndicatorView"] = [] { return std::make_shared<UIActivityIndicatorView>(); };
    views["UIScrollView"] = [] { return std::make_shared<UIScrollView>(); };
    views["UIWebView"] = [] { return std::make_shared<UIWebView>(); };
    views["UIPickerView"] = [] { return std::make_shared<UIPickerView>(); };
    views["UIDatePicker"] = [] { return std::make_shared<UIDatePicker>(); };
    views["UITableView"] = [] { return std::make_shared<UITableView>(); };
    views["UITableViewCell"] = [] { return std::make_shared<UITableViewCell>(); };
  }
};

// A local static is built on first use, so a registration made while other globals are still being
// initialised finds a ready registry.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Returns a copy, so the lock is gone before the caller runs the factory. The mutex is not
// recursive: a factory that registered or looked up a class under the lock would hang.
std::optional<ControllerClass> FindController(const std::string& name) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.controllers.find(name);
  if (it == r.controllers.end()) return std::nullopt;
  return it->second;
}

// An unknown name gives an empty function, which the caller tests before calling it.
ViewFactory FindView(const std::string& name) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.views.find(name);
  return it == r.views.end() ? nullptr : it->second;
}

}  // namespace

// A second registration under the same name replaces the first, outlets included, and this holds
// for the built-in names too.
void RegisterViewControllerClass(const std::string& name, ControllerFactory factory,
                                 std::vector<OutletBinding> outlets) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.controllers[name] = {std::move(factory), std::move(outlets)};
}

void RegisterViewClass(const std::string& name, ViewFactory factory) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.views[name] = std::move(factory);
}

void RegisterApplicationDelegateClass(
    const std::string& name, std::function<std::shared_ptr<UIApplicationDelegate>()> factory) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.delegates[name] = std::move(factory);
}

bool IsViewControllerClassRegistered(const std::string& name) {
  return FindController(name).has_value();
}

std::shared_ptr<UIApplicationDelegate> MakeApplicationDelegate(const std::string& name) {
  // The factory is copied out under the lock and called after the block ends, so a delegate's
  // constructor may itself use the registry.
  std::function<std::shared_ptr<UIApplicationDelegate>()> factory;
  {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.delegates.find(name);
    if (it == r.delegates.end()) return nullptr;
    factory = it->second;
  }
  return factory();
}

namespace detail {

// What is kept of a loaded file. The map finds a scene by identifier but sorts its keys, so order
// holds the identifiers as they stood in the file. An empty initial means that no initial scene
// was named.
struct StoryboardData {
  std::string path;
  std::string initial;
  std::map<std::string, XmlElement> scenes;
  std::vector<std::string> order;
};

}  // namespace detail

namespace {

using detail::XmlElement;

// Building views from elements, reporting faults by file, line and element.
class Builder {
 public:
  // One Builder serves one view tree, gathering its outlets as it goes. The loader also makes one
  // merely to report faults with the path.
  explicit Builder(const std::string& path) : path_(path) {}

  // Being noreturn lets functions such as Bool end in a Fail with no value to return.
  [[noreturn]] void Fail(const XmlElement& e, const std::string& what) const {
    throw UIStoryboardException(path_ + ", line " + std::to_string(e.line) + ", <" + e.name +
                                ">: " + what);
  }

  // Works depth first: makes the view, applies its attributes, then builds each child and adds it.
  // A parent thus has its frame before a child joins it, and a child is complete when it is added.
  std::shared_ptr<UIView> Build(const XmlElement& e, bool inPrototype) {
    auto view = Make(e);
    for (const auto& [key, value] : e.attributes) Apply(e, *view, key, value, inPrototype);
    auto* table = dynamic_cast<UITableView*>(view.get());
    auto* cell = dynamic_cast<UITableViewCell*>(view.get());
    for (const auto& child : e.children) {
      // A cell inside a table is not a subview. It becomes a recipe that the table can run
      // whenever it needs such a cell.
      if (table && child.name == "UITableViewCell") {
        AddPrototype(*table, child);
        continue;
      }
      if (child.name == "UITableViewCell")
        Fail(child, "a cell may only stand in a table, as its prototype");
      auto sub = Build(child, inPrototype);
      // A cell's children belong in its content view. The test above goes by element name, so this
      // is reached by a cell at the root of a scene, or by a registered cell subclass with a name
      // of its own.
      if (cell)
        cell->contentView()->addSubview(sub);
      else
        view->addSubview(sub);
    }
    return view;
  }

  // Used both to check a prototype at load and to make the real cells later, so the two cannot
  // differ in what they accept.
  std::shared_ptr<UITableViewCell> BuildPrototype(const XmlElement& e) {
    auto reuse = e.attribute("reuseIdentifier");
    auto cell =
        std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, reuse.value_or(""));
    cell->contentView();
    // The reuse identifier went in through the constructor; Apply does not know the key and would
    // fail on it.
    for (const auto& [key, value] : e.attributes)
      if (key != "reuseIdentifier") Apply(e, *cell, key, value, true);
    for (const auto& child : e.children) {
      if (child.name == "UITableViewCell")
        Fail(child, "a cell may only stand in a table, as its prototype");
      // Passing true carries the prototype state down the whole subtree, so an outlet is refused
      // at any depth.
      cell->contentView()->addSubview(Build(child, true));
    }
    return cell;
  }

  // The element pointers lead into the tree given to Build, so that tree must outlive their use.
  // They give a later outlet fault its line number.
  const std::vector<std::pair<const XmlElement*, std::shared_ptr<UIView>>>& Outlets() const {
    return outlets_;
  }

 private:
  // A button's type and a spinner's style are needed when the object is made, so they are read
  // here ahead of the other attributes. Without them the element takes the common path through the
  // registry.
  std::shared_ptr<UIView> Make(const XmlElement& e) {
    if (e.name == "UIButton") {
      if (auto type = e.attribute("buttonType"))
        return UIButton::buttonWithType(static_cast<int>(Integer(e, "buttonType", *type)));
    }
    if (e.name == "UIActivityIndicatorView") {
      if (auto style = e.attribute("style"))
        return std::make_shared<UIActivityIndicatorView>(
            static_cast<UIActivityIndicatorViewStyle>(Integer(e, "style", *style)));
    }
    auto factory = FindView(e.name);
    if (!factory) Fail(e, "unknown class '" + e.name + "'");
    // A registered factory may return null, which is reported here rather than dereferenced in
    // Build.
    auto view = factory();
    if (!view) Fail(e, "class '" + e.name + "' made no view");
    return view;
  }

  void AddPrototype(UITableView& table, const XmlElement& e) {
    auto reuse = e.attribute("reuseIdentifier");
    if (!reuse || reuse->empty()) Fail(e, "a prototype cell needs a reuseIdentifier");
    BuildPrototype(e);  // checks it now, so faults show when the storyboard loads
    // The recipe outlives both this Builder and possibly the parsed tree, so it holds its own copy
    // of the element and the path, not this. Copies of the function share the one element, and
    // each run uses a new Builder and makes a new cell.
    auto element = std::make_shared<XmlElement>(e);
    auto path = path_;
    table.registerPrototype(*reuse,
                            [element, path] { return Builder(path).BuildPrototype(*element); });
  }

  std::vector<double> Numbers(const XmlElement& e, const std::string& key, const std::string& value,
                              size_t count) const {
    std::vector<double> out;
    std::string text = value;
    // Commas count as spaces, so "0, 20,320 44" reads as four numbers.
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
      char* end = nullptr;
      double v = std::strtod(word.c_str(), &end);
      // The whole word must be a number: "12pt" stops at the p and fails. Infinity and NaN, which
      // strtod accepts, are refused before they can reach a frame or a size.
      if (end == word.c_str() || *end != '\0' || !std::isfinite(v))
        Fail(e, "attribute '" + key + "' expects numbers, not '" + value + "'");
      out.push_back(v);
    }
    // The count must match exactly, so "10 20" fails as a frame, and an empty value fails as it
    // holds no numbers.
    if (out.size() != count)
      Fail(e, "attribute '" + key + "' expects " + std::to_string(count) + " number(s), not '" +
                  value + "'");
    return out;
  }

  double Number(const XmlElement& e, const std::string& key, const std::string& value) const {
    return Numbers(e, key, value, 1)[0];
  }

  // Goes through Number, so "3.0" is taken as 3 while "2.5" fails. The limit is int's and not
  // long's, so callers can cast the result to int without loss.
  long Integer(const XmlElement& e, const std::string& key, const std::string& value) const {
    double v = Number(e, key, value);
    // Checked before the cast: a value outside long's range would make the cast undefined.
    if (std::abs(v) > static_cast<double>(std::numeric_limits<int>::max()) || v != std::floor(v))
      Fail(e, "attribute '" + key + "' expects a whole number, not '" + value + "'");
    return static_cast<long>(v);
  }

  // The words are matched exactly, case included: "True" is a fault, not false.
  bool Bool(const XmlElement& e, const std::string& key, const std::string& value) const {
    if (value == "true" || value == "yes" || value == "1") return true;
    if (value == "false" || value == "no" || value == "0") return false;
    Fail(e, "attribute '" + key + "' expects true or false, not '" + value + "'");
  }

  // Tries a colour name, then hex digits after #, then four numbers for red, green, blue and
  // alpha.
  UIColor Color(const XmlElement& e, const std::string& key, const std::string& value) const {
    static const std::map<std::string, UIColor> named = {
        {"white", UIColor::whiteColor()},      {"black", UIColor::blackColor()},
        {"clear", UIColor::clearColor()},      {"red", UIColor::redColor()},
        {"green", UIColor::greenColor()},      {"blue", UIColor::blueColor()},
        {"gray", UIColor::grayColor()},        {"lightGray", UIColor::lightGrayColor()},
        {"darkGray", UIColor::darkGrayColor()}};
    if (auto it = named.find(value); it != named.end()) return it->second;
    // The length counts the #, so 7 means six digits without alpha and 9 means eight digits with
    // it. Other lengths go on to Numbers, which fails on the #.
    if (!value.empty() && value[0] == '#' && (value.size() == 7 || value.size() == 9)) {
      char* end = nullptr;
      unsigned long rgba = std::strtoul(value.c_str() + 1, &end, 16);
      // False when a character is not a hex digit, as in "#12G456"; the value then falls through
      // and is reported by Numbers.
      if (*end == '\0') {
        // Six digits are moved up to make room for a full alpha. "#FF8000" becomes FF8000FF, which
        // gives red 1, green 128 / 255 or about 0.5, blue 0 and alpha 1.
        if (value.size() == 7) rgba = (rgba << 8) | 0xFF;
        return UIColor::colorWithRed(((rgba >> 24) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0,
                                     ((rgba >> 8) & 0xFF) / 255.0, (rgba & 0xFF) / 255.0);
      }
    }
    // These are passed on unscaled, so full red is "1 0 0 1" and not "255 0 0 255".
    auto n = Numbers(e, key, value, 4);
    return UIColor::colorWithRed(n[0], n[1], n[2], n[3]);
  }

  std::shared_ptr<UIFont> Font(const XmlElement& e, const std::string& key,
                               const std::string& value) const {
    // Splits at the last space, so a name may hold spaces itself: "My Font 17" gives "My Font" and
    // 17. A trailing space leaves an empty size, which Number refuses.
    auto space = value.rfind(' ');
    if (space == std::string::npos)
      Fail(e, "attribute '" + key + "' expects a font name and a size, e.g. 'System 17', not '" +
                  value + "'");
    std::string name = value.substr(0, space);
    double size = Number(e, key, value.substr(space + 1));
    if (name == "System") return UIFont::systemFontOfSize(size);
    if (name == "System-Bold") return UIFont::boldSystemFontOfSize(size);
    return UIFont::fontWithName(name, size);
  }

  // A name's position in the list is its value, so the lists passed in must follow the order of
  // the enum they are cast to: "center" is second among the alignments and gives 1. A value not in
  // the list may still be given as a whole number.
  long Enum(const XmlElement& e, const std::string& key, const std::string& value,
            const std::vector<std::string>& names) const {
    auto it = std::find(names.begin(), names.end(), value);
    if (it != names.end()) return it - names.begin();
    return Integer(e, key, value);
  }

  NSTextAlignment Alignment(const XmlElement& e, const std::string& key,
                            const std::string& value) const {
    return static_cast<NSTextAlignment>(Enum(e, key, value, {"left", "center", "right"}));
  }

  std::shared_ptr<UIImage> Image(const XmlElement&, const std::string& value) const {
    // A missing picture leaves the view without one, as at run time.
    return UIImage::imageNamed(value);
  }

  // Keys common to all views are tried first, then those of each class the view can be cast to.
  // The casts do not exclude one another: a button takes "enabled" as a control and "title" as a
  // button. A matched key returns at once, so whatever gets to the end is unknown.
  void Apply(const XmlElement& e, UIView& view, const std::string& key, const std::string& value,
             bool inPrototype) {
    if (key == "outlet") {
      // A prototype's views are made anew at each run of its recipe, so an outlet would have no
      // single view to stand for.
      if (inPrototype) Fail(e, "outlets inside prototype cells are not supported; use tags");
      if (value.empty()) Fail(e, "an outlet needs a name");
      view.setOutletName(value);
      // Recorded here and connected by BuildScene once the whole tree stands. shared_from_this
      // works because Make has already put the view in a shared_ptr.
      outlets_.emplace_back(&e, view.shared_from_this());
      return;
    }
    if (key == "frame") {
      auto n = Numbers(e, key, value, 4);
      view.setFrame(CGRectMake(n[0], n[1], n[2], n[3]));
      return;
    }
    if (key == "tag") return view.setTag(Integer(e, key, value));
    if (key == "hidden") return view.setHidden(Bool(e, key, value));
    if (key == "alpha") return view.setAlpha(Number(e, key, value));
    if (key == "backgroundColor") return view.setBackgroundColor(Color(e, key, value));
    if (key == "autoresizingMask")
      return view.setAutoresizingMask(static_cast<UIViewAutoresizing>(Integer(e, key, value)));
    if (key == "userInteractionEnabled") return view.setUserInteractionEnabled(Bool(e, key, value));
    if (key == "clipsToBounds") return view.setClipsToBounds(Bool(e, key, value));
    // A key that a block does not know falls out of it to the blocks below, and in the end to
    // Fail.
    if (auto* label = dynamic_cast<UILabel*>(&view)) {
      if (key == "text") return label->setText(value);
      if (key == "font") return label->setFont(Font(e, key, value));
      if (key == "textColor") return label->setTextColor(Color(e, key, value));
      if (key == "textAlignment") return label->setTextAlignment(Alignment(e, key, value));
      if (key == "numberOfLines") return label->setNumberOfLines(Integer(e, key, value));
      if (key == "minimumFontSize") return label->setMinimumFontSize(Number(e, key, value));
      if (key == "lineBreakMode")
        return label->setLineBreakMode(
            static_cast<NSLineBreakMode>(Enum(e, key, value,
                                              {"wordWrap", "charWrap", "clip", "headTruncation",
                                               "tailTruncation", "middleTruncation"})));
    }
    if (auto* control = dynamic_cast<UIControl*>(&view)) {
      if (key == "enabled") return control->setEnabled(Bool(e, key, value));
    }
    if (auto* button = dynamic_cast<UIButton*>(&view)) {
      if (key == "buttonType") return;  // used when the button was made
      if (key == "title") return button->setTitle(value, UIControlStateNormal);
      if (key == "titleColor")
        return button->setTitleColor(Color(e, key, value), UIControlStateNormal);
      if (key == "image") return button->setImage(Image(e, value), UIControlStateNormal);
      if (key == "font") return button->setFont(Font(e, key, value));
    }
    if (auto* field = dynamic_cast<UITextField*>(&view)) {
      if (key == "text") return field->setText(value);
      if (key == "placeholder") return field->setPlaceholder(value);
      if (key == "secureTextEntry") return field->setSecureTextEntry(Bool(e, key, value));
      if (key == "font") return field->setFont(Font(e, key, value));
      if (key == "textColor") return field->setTextColor(Color(e, key, value));
      if (key == "textAlignment") return field->setTextAlignment(Alignment(e, key, value));
    }
    if (auto* imageView = dynamic_cast<UIImageView*>(&view)) {
      if (key == "image") return imageView->setImage(Image(e, value));
    }
    if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(&view)) {
      // Make has already used the style; accepting the key here keeps it from being reported as
      // unknown.
      if (key == "style") return;
      if (key == "animating")
        return Bool(e, key, value) ? spinner->startAnimating() : spinner->stopAnimating();
      if (key == "hidesWhenStopped") return spinner->setHidesWhenStopped(Bool(e, key, value));
    }
    if (auto* table = dynamic_cast<UITableView*>(&view)) {
      if (key == "rowHeight") return table->setRowHeight(Number(e, key, value));
    }
    if (auto* scroll = dynamic_cast<UIScrollView*>(&view)) {
      if (key == "contentSize") {
        auto n = Numbers(e, key, value, 2);
        return scroll->setContentSize({n[0], n[1]});
      }
    }
    if (auto* picker = dynamic_cast<UIDatePicker*>(&view)) {
      // Cast from the position in the list, so "date" sets mode 1 and "countDownTimer" mode 3.
      if (key == "datePickerMode")
        return picker->setDatePickerMode(static_cast<int>(
            Enum(e, key, value, {"time", "date", "dateAndTime", "countDownTimer"})));
    }
    if (auto* picker = dynamic_cast<UIPickerView*>(&view)) {
      if (key == "showsSelectionIndicator")
        return picker->setShowsSelectionIndicator(Bool(e, key, value));
    }
    // A misspelt attribute stops the load instead of being ignored.
    Fail(e, "unknown attribute '" + key + "' for " + view.className());
  }

  std::string path_;
  std::vector<std::pair<const XmlElement*, std::shared_ptr<UIView>>> outlets_;
};

// Returns a pointer into the scene, or null for a scene with no view, which is allowed. More than
// one child is a fault, reported at the second.
const XmlElement* SceneView(const std::string& path, const XmlElement& scene) {
  if (scene.children.size() > 1)
    Builder(path).Fail(scene.children[1], "a scene holds one view tree");
  return scene.children.empty() ? nullptr : &scene.children[0];
}

// Loading, checking and instantiating all ask here, so a scene without a class is a plain
// UIViewController in each of them.
std::string SceneClass(const XmlElement& scene) {
  return scene.attribute("class").value_or("UIViewController");
}

// Builds the scene's views and matches its outlets with the class's outlet table.
std::shared_ptr<UIView> BuildScene(const std::string& path, const XmlElement& scene,
                                   UIViewController* connectTo) {
  // Runs in two ways: with a null connectTo while the file loads, to check the scene, and with the
  // controller when its view is wanted. The checks are the same in both.
  const XmlElement* root = SceneView(path, scene);
  if (!root) return nullptr;
  Builder builder(path);
  auto view = builder.Build(*root, false);
  // The outlet table comes from the registry at this moment, as a copy that stays valid through
  // the loop even if the class is registered again.
  auto cls = FindController(SceneClass(scene));
  if (!cls) builder.Fail(scene, "unknown class '" + SceneClass(scene) + "'");
  std::set<std::string> seen;
  for (const auto& [element, outletView] : builder.Outlets()) {
    const auto& name = outletView->outletName();
    // insert reports false for a name already in the set, which catches two views claiming one
    // outlet before the second could replace the first.
    if (!seen.insert(name).second)
      builder.Fail(*element, "outlet '" + name + "' is connected twice");
    auto binding = std::find_if(cls->outlets.begin(), cls->outlets.end(),
                                [&](const OutletBinding& b) { return b.name == name; });
    if (binding == cls->outlets.end())
      builder.Fail(*element, "unknown outlet '" + name + "' for class '" + SceneClass(scene) + "'");
    // The view's type is tested before connect runs, so a binding is never handed a view it has
    // not accepted.
    if (!binding->accepts(outletView))
      builder.Fail(*element, "outlet '" + name + "' of class '" + SceneClass(scene) +
                                 "' expects a " + binding->viewClassName + ", not a " +
                                 outletView->className());
    if (connectTo) binding->connect(*connectTo, outletView);
  }
  return view;
}

}  // namespace
}  // namespace ui

// StoryboardData is defined in this file alone, so the constructor and the destructor stand here,
// where unique_ptr can see the full type it has to delete.
UIStoryboard::UIStoryboard() : data_(std::make_unique<ui::detail::StoryboardData>()) {}
UIStoryboard::~UIStoryboard() = default;

const std::string& UIStoryboard::path() const {
  return data_->path;
}
std::vector<std::string> UIStoryboard::identifiers() const {
  return data_->order;
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(
    const std::string& name, const std::shared_ptr<NSBundle>& bundle) {
  // A null bundle means the main one.
  auto b = bundle ? bundle : NSBundle::mainBundle();
  auto path = b->pathForResource(name, "storyboard");
  if (!path)
    throw UIStoryboardException(b->bundlePath() + "/" + name +
                                ".storyboard: the file is missing or cannot be read.");
  return storyboardWithFile(*path);
}

// Parses the file, then checks and stores one scene at a time. A fault throws before the
// storyboard is returned, so a caller never gets one that is half filled.
std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithFile(const std::string& path) {
  ui::AssertMainThread();
  auto root = ui::detail::ParseXmlFile(path);
  ui::Builder check(path);
  if (root.name != "storyboard") check.Fail(root, "the root element must be <storyboard>");
  auto storyboard = std::make_shared<UIStoryboard>();
  auto& data = *storyboard->data_;
  data.path = path;
  // The name is just noted at this point, since the scene it refers to has not been read yet; it
  // is checked after the loop.
  for (const auto& [key, value] : root.attributes) {
    if (key != "initialScene") check.Fail(root, "unknown attribute '" + key + "'");
    data.initial = value;
  }
  for (const auto& scene : root.children) {
    if (scene.name != "scene") check.Fail(scene, "expected <scene>");
    for (const auto& [key, value] : scene.attributes)
      if (key != "identifier" && key != "class")
        check.Fail(scene, "unknown attribute '" + key + "'");
    auto id = scene.attribute("identifier");
    if (!id || id->empty()) check.Fail(scene, "a scene needs an identifier");
    // Must come before the emplace below, which would silently keep the first scene while order
    // took the identifier twice.
    if (data.scenes.count(*id)) check.Fail(scene, "identifier '" + *id + "' is used twice");
    // BuildScene looks up the class too, but returns early for a scene with no view, so an unknown
    // class there would slip by without this test.
    if (!ui::IsViewControllerClassRegistered(ui::SceneClass(scene)))
      check.Fail(scene, "unknown class '" + ui::SceneClass(scene) + "'");
    ui::BuildScene(path, scene, nullptr);  // every fault shows now, not when a screen opens
    // Stores a copy of the element, as the parsed tree goes away when this function returns. Later
    // builds read from this copy.
    data.scenes.emplace(*id, scene);
    data.order.push_back(*id);
  }
  // Having no initial scene is allowed here; asking for one then throws in
  // instantiateInitialViewController.
  if (!data.initial.empty() && !data.scenes.count(data.initial))
    check.Fail(root, "the initial scene '" + data.initial + "' does not exist");
  return storyboard;
}

// Makes the controller but none of its views. A new one comes from each call, so one scene can be
// open several times.
std::shared_ptr<UIViewController> UIStoryboard::instantiateViewControllerWithIdentifier(
    const std::string& identifier) {
  ui::AssertMainThread();
  auto it = data_->scenes.find(identifier);
  if (it == data_->scenes.end())
    throw UIStoryboardException(data_->path + ": no scene has the identifier '" + identifier +
                                "'.");
  // The class is looked up again rather than kept from the load, so a factory registered since
  // then is the one used.
  auto cls = ui::FindController(ui::SceneClass(it->second));
  if (!cls)
    throw UIStoryboardException(data_->path + ": class '" + ui::SceneClass(it->second) +
                                "' is not registered.");
  auto controller = cls->factory();
  // The storyboard and the identifier are what the controller needs to have its view built later:
  // loadViewForController finds the scene by sceneId_. shared_from_this requires the storyboard to
  // be held by a shared_ptr, as storyboardWithFile makes it.
  controller->storyboard_ = shared_from_this();
  controller->sceneId_ = identifier;
  return controller;
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController() {
  // Tested first so that the message says what is absent, instead of complaining of a scene with
  // an empty identifier.
  if (data_->initial.empty())
    throw UIStoryboardException(data_->path +
                                ": the storyboard names no initial scene (initialScene).");
  return instantiateViewControllerWithIdentifier(data_->initial);
}

// The second half of instantiating: builds the scene's views and gives them to the controller. A
// controller whose sceneId_ is not in this storyboard is refused.
void UIStoryboard::loadViewForController(UIViewController& controller) {
  auto it = data_->scenes.find(controller.sceneId_);
  if (it == data_->scenes.end())
    throw UIStoryboardException(data_->path + ": no scene has the identifier '" +
                                controller.sceneId_ + "'.");
  // The outlets are connected during this call, so they are in place before setView runs. An
  // exception leaves the controller's view unset by this method.
  auto view = ui::BuildScene(data_->path, it->second, &controller);
  // A scene with no view element still gets a view, an empty one the size of the screen.
  if (!view) view = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
  controller.setView(view);
}
