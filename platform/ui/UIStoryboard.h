#pragma once

#include "system/Exceptions.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class NSBundle;
class UIApplicationDelegate;
class UIView;
class UIViewController;

// A storyboard file or its content is wrong; the message names the file, line and element.
class UIStoryboardException : public sys::Exception {
 public:
  using sys::Exception::Exception;
};

namespace ui {

std::string ClassNameOf(const std::type_info& type);

// How a storyboard connects one outlet: by name, checking the view's class.
struct OutletBinding {
  std::string name;
  std::string viewClassName;
  std::function<bool(const std::shared_ptr<UIView>&)> accepts;
  std::function<void(UIViewController&, const std::shared_ptr<UIView>&)> connect;
};

// An outlet bound to a member `std::shared_ptr<V> C::*`.
template <class C, class V>
OutletBinding Outlet(std::string name, std::shared_ptr<V> C::*member) {
  return OutletBinding{std::move(name), ClassNameOf(typeid(V)),
                       [](const std::shared_ptr<UIView>& view) {
                         return std::dynamic_pointer_cast<V>(view) != nullptr;
                       },
                       [member](UIViewController& controller, const std::shared_ptr<UIView>& view) {
                         if (auto* c = dynamic_cast<C*>(&controller))
                           c->*member = std::dynamic_pointer_cast<V>(view);
                       }};
}

using ControllerFactory = std::function<std::shared_ptr<UIViewController>()>;
using ViewFactory = std::function<std::shared_ptr<UIView>()>;

// Classes a storyboard may name, by name. Built-in view classes are registered already.
void RegisterViewControllerClass(const std::string& name, ControllerFactory factory,
                                 std::vector<OutletBinding> outlets);
void RegisterViewClass(const std::string& name, ViewFactory factory);
void RegisterApplicationDelegateClass(
    const std::string& name, std::function<std::shared_ptr<UIApplicationDelegate>()> factory);
bool IsViewControllerClassRegistered(const std::string& name);
std::shared_ptr<UIApplicationDelegate> MakeApplicationDelegate(const std::string& name);

template <class C>
void RegisterViewController(const std::string& name, std::vector<OutletBinding> outlets = {}) {
  RegisterViewControllerClass(
      name, [] { return std::make_shared<C>(); }, std::move(outlets));
}

template <class V>
void RegisterView(const std::string& name) {
  RegisterViewClass(name, [] { return std::make_shared<V>(); });
}

template <class D>
void RegisterApplicationDelegate(const std::string& name) {
  RegisterApplicationDelegateClass(name, [] { return std::make_shared<D>(); });
}

namespace detail {
struct StoryboardData;
}

}  // namespace ui

// A storyboard of scenes (see docs/storyboard.md). Loading reads and checks the whole file:
// every class and outlet must be registered, every attribute known; any fault throws
// UIStoryboardException naming the file, line and element. Main thread only.
class UIStoryboard : public std::enable_shared_from_this<UIStoryboard> {
 public:
  // "<bundle>/<name>.storyboard"; bundle null means the main bundle.
  static std::shared_ptr<UIStoryboard> storyboardWithName(
      const std::string& name, const std::shared_ptr<NSBundle>& bundle = nullptr);
  static std::shared_ptr<UIStoryboard> storyboardWithFile(const std::string& path);

  // A new controller of the scene's class; its view is built from the scene when it loads.
  // Throws UIStoryboardException for an identifier the storyboard does not have.
  std::shared_ptr<UIViewController> instantiateViewControllerWithIdentifier(
      const std::string& identifier);
  std::shared_ptr<UIViewController> instantiateInitialViewController();
  const std::string& path() const;
  std::vector<std::string> identifiers() const;

  // Builds the scene's view tree for the controller and connects its outlets (loadView).
  void loadViewForController(UIViewController& controller);

  UIStoryboard();
  ~UIStoryboard();

 private:
  std::unique_ptr<ui::detail::StoryboardData> data_;
};
