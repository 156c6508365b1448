#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/AccountServiceClientFwd.h"
#include "ui/UIViewController.h"

class AccountLoginController;
class LoadingOverlay;
class SplitViewController;
class UIFont;
class UILabel;
class UITableView;
namespace soap {
class AsyncCompletedEventArgs;
}

// What every account screen shares: the shell it was given, its own service client (never
// shared with another screen), and the one way a request runs: the busy overlay while it is in
// flight, the completion on the worker thread that the client raises it on, and every view step
// handed to the main thread and waited for. A failure or a missing result ends in an alert and
// the overlay hidden; screens that show a single record then go back one screen, lists stay.
// Alerts carry AlertTitle and a sentence written for the customer; a failure's own text (a
// fault's, an exception's) goes to standard error instead, as the app's other log lines do.
// Whatever escapes a completion step (an amount too large to sum, a view step that throws) ends
// the request the same way. A request hides the overlay it showed and no other.
//
// At logout every account screen forgets the customer (ForgetCustomer), so the next customer
// never sees anything of the previous one, neither while a request runs nor after a failure.
//
// Screens live in std::shared_ptr for the whole run; the handlers they hand to their client and
// their controls hold weak references, so a screen that goes away is simply not called.
class AccountScreen : public UIViewController {
 public:
  static constexpr const char* AlertTitle = "My Account";
  static constexpr const char* NoDataText = "No data was returned. Please try again later.";
  // What a failed request shows; its cause goes to the log.
  static constexpr const char* RequestFailedText =
      "Your account information could not be loaded. Please try again later.";
  // Logged for a failure that carries no text of its own.
  static constexpr const char* UnknownCauseText = "the request failed without a reason";
  static constexpr const char* AlertButtonTitle = "OK";

  enum class AfterAlert { Stay, GoBack };

  SplitViewController* Shell = nullptr;  // non-owning: the shell owns the screens
  std::shared_ptr<AccountServiceClient> Client;

  // An alert with AlertTitle, the text (written for the customer) and the one button. Main
  // thread.
  static void ShowAlert(const std::string& text);
  // Writes a failure's exact cause to standard error, one line. Any thread.
  static void LogFailure(const std::string& cause);
  // Drops everything shown or kept of the logged-in customer: labels and lists emptied, kept
  // records and identifiers reset. Main thread.
  virtual void ForgetCustomer() {}
  // ForgetCustomer on every account screen of the shell. Main thread.
  static void ForgetCustomerEverywhere(SplitViewController& shell);
  // Hands a view step to the main thread and waits until it has run (runs at once on it).
  static void OnMainThread(std::function<void()> step);

 protected:
  // The start of a request: a new overlay over the whole screen, kept as the shell's current
  // overlay and laid over everything in the shell's view. Main thread.
  void ShowOverlay();
  // The end of a request: the overlay this screen showed for it fades out (its oldest one still
  // up); a screen that showed none, as the login, hides nothing. Main thread.
  void HideOverlay();
  // Makes this screen's client. An address that cannot be used leaves the screen without one,
  // and each request it starts then fails with the address's message. Main thread.
  void CreateClient();
  // One main-thread step: the alert with a text written for the customer, the overlay hidden
  // and, for GoBack, one screen back.
  void AlertStep(const std::string& text, AfterAlert after);
  // The same for a failure: `cause` goes to the log and the customer reads `shown` when it is
  // the factory's text for an unreachable service, else FailureText().
  void FailureStep(const std::string& cause, AfterAlert after, const std::string& shown = {});
  // What the customer reads when a request of this screen failed.
  virtual const char* FailureText() const { return RequestFailedText; }
  // Called in the alert's main-thread step, whatever ended the request in an alert (a failure,
  // no result, a start that failed): a screen puts back what the request changed ahead of its
  // answer, so that what it shows and what it does next agree again.
  virtual void RequestFailed() {}
  // Calls a start method. One that fails before the request is under way gets no completion,
  // so its failure ends the request here, as a failed call would; so does a screen without a
  // client.
  void StartRequest(const std::function<void()>& start, AfterAlert after);
  // Why the screen has no client ("" when it has one or was never initialized).
  const std::string& ClientError() const { return clientError_; }

  // ServiceClientFactory::GetErrorMessage, kept out of this header with the client it comes with.
  static std::string ErrorMessage(const soap::AsyncCompletedEventArgs& args);
  // The failure's own text, for the log: the error's message, or that it was cancelled.
  static std::string ErrorCause(const soap::AsyncCompletedEventArgs& args);

  // For the worker thread: runs the failure step when the call failed and returns nothing;
  // otherwise returns the call's result, which may itself be absent.
  template <class Args>
  std::optional<typename Args::ResultType> ResultUnlessFailed(const Args& args, AfterAlert after) {
    std::string message = ErrorMessage(args);
    if (!message.empty() || args.Error() || args.Cancelled()) {
      FailureStep(ErrorCause(args), after, message);
      return std::nullopt;
    }
    try {
      return args.Result();
    } catch (const std::exception& e) {
      FailureStep(e.what(), after);
    }
    return std::nullopt;
  }

  // As ResultUnlessFailed, and a missing result runs the no-data step: the result returned is
  // present whenever the handler should go on.
  template <class Args>
  typename Args::ResultType TakeResult(const Args& args, AfterAlert after) {
    auto result = ResultUnlessFailed(args, after);
    if (!result) return {};
    if (!*result) AlertStep(NoDataText, after);
    return std::move(*result);
  }

  // The completion handler to subscribe: calls the screen's method while the screen lives. An
  // exception that escapes the method (or a main-thread step it waited for) ends the request as
  // a failed call: the alert with its text, the overlay hidden and, for GoBack, one screen back.
  template <class Self, class Args>
  CompletedEventHandler<Args> CompletionHandler(void (Self::*method)(const Args&),
                                                AfterAlert after) {
    std::weak_ptr<Self> weak = std::static_pointer_cast<Self>(shared_from_this());
    return MakeCompletedHandler<Args>(
        [weak, method, after](AccountServiceClient&, const std::shared_ptr<const Args>& args) {
          auto self = weak.lock();
          if (!self) return;
          try {
            ((*self).*method)(*args);
          } catch (const std::future_error&) {
            // The main loop dropped a step (it is stopping): nothing is left to show anything.
            throw;
          } catch (const std::exception& e) {
            self->FailureStep(e.what(), after);
          }
        });
  }

  // A button or menu action that calls the screen's method while the screen lives.
  template <class Self>
  std::function<void()> Action(void (Self::*method)()) {
    std::weak_ptr<Self> weak = std::static_pointer_cast<Self>(shared_from_this());
    return [weak, method] {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  }

  // The records of a reply that are there: an element the service sent as nil is no row.
  template <class R>
  static std::vector<std::shared_ptr<R>> PresentRecords(
      const std::vector<std::shared_ptr<R>>& all) {
    std::vector<std::shared_ptr<R>> present;
    present.reserve(all.size());
    for (const auto& record : all)
      if (record) present.push_back(record);
    return present;
  }

  // The shell's login screen, which holds the logged-in customer; null without one.
  std::shared_ptr<AccountLoginController> LoginScreen() const;

  // The logged-in customer's account name, empty when there is none. Main thread.
  std::string CustomerName() const;

  // reloadData on a list's table when the table is there, on the main thread (handed over and
  // waited for from a worker).
  static void ReloadRows(const std::shared_ptr<UITableView>& table);
  // The same for another set of rows (a new page, another customer's): the table then shows
  // them from the first, not at the offset the old rows were scrolled to, which may lie past
  // the new rows' end and show none of them.
  static void ReloadRowsFromTop(const std::shared_ptr<UITableView>& table);

  // Sets a label's text when the label is there.
  static void SetLabel(const std::shared_ptr<UILabel>& label, std::string text);

  // A label that shrinks its text to fit, with the font the layout gave it (before any fitting).
  struct ShrinkingLabel {
    const std::shared_ptr<UILabel>& label;
    const std::shared_ptr<UIFont>& font;
  };
  // Sets a row of such labels, with their texts, in one size: the one that fits the label
  // needing the smallest, so that figures side by side read as one row rather than each
  // shrinking on its own. Labels that are missing or never shrink are left as they are.
  static void FitInOneSize(std::initializer_list<ShrinkingLabel> row);

  // Drops each given outlet's view (the caller lists them in name order).
  template <class... Outlets>
  static void ReleaseAll(Outlets&... outlets) {
    (outlets.reset(), ...);
  }

  // Empties each given label that is there.
  template <class... Labels>
  static void ClearLabels(const Labels&... labels) {
    (SetLabel(labels, ""), ...);
  }

 private:
  // The overlays this screen's requests showed and have not hidden yet, oldest first. Main
  // thread.
  std::deque<std::shared_ptr<LoadingOverlay>> overlays_;
  std::string clientError_;
};
