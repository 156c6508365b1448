/*
 * Carries the common course of an account request: it starts the call, turns an exception or error
 * into one main-thread alert step, and queues the overlays so that the end of each request takes
 * down one. Failures caught in StartRequest and in the header's completion templates pass through
 * FailureStep to AlertStep. A handler that succeeds has to call HideOverlay itself. The remaining
 * helpers reload tables, set and size labels, and read the customer from the login screen.
 */
#include "accounts/AccountScreen.h"

#include <algorithm>
#include <iostream>

#include "accounts/AccountLoginController.h"
#include "foundation/MainLoop.h"
#include "service/ServiceClientFactory.h"
#include "shell/LoadingOverlay.h"
#include "shell/SplitViewController.h"
#include "soap/Errors.h"
#include "ui/NSString.h"
#include "ui/UIAlertView.h"
#include "ui/UIFont.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

void AccountScreen::ShowAlert(const std::string& text) {
  UIAlertView::initWithTitle(AlertTitle, text, {}, AlertButtonTitle)->show();
}

void AccountScreen::LogFailure(const std::string& cause) {
  std::cerr << "fieldapp: account request failed: " << (cause.empty() ? UnknownCauseText : cause)
            << '\n';
}

// The `true` makes the caller wait, which is why steps may capture locals and parameters by
// reference, as ReloadRows does; without the wait they could dangle.
void AccountScreen::OnMainThread(std::function<void()> step) {
  performOnMainThread(std::move(step), true);
}

std::string AccountScreen::ErrorMessage(const soap::AsyncCompletedEventArgs& args) {
  return ServiceClientFactory::GetErrorMessage(args);
}

std::string AccountScreen::ErrorCause(const soap::AsyncCompletedEventArgs& args) {
  if (args.Error()) return soap::MessageOf(args.Error());
  // With neither an error nor a cancellation the cause is empty, and LogFailure writes
  // UnknownCauseText instead.
  return args.Cancelled() ? ServiceClientFactory::kCancelledText : "";
}

void AccountScreen::ForgetCustomerEverywhere(SplitViewController& shell) {
  using Screen = SplitViewController::ScreenIndex;
  for (Screen index : {Screen::Login, Screen::AccountHome, Screen::Invoices, Screen::InvoiceData,
                       Screen::StatementsList, Screen::StatementView})
    if (auto screen = shell.Screen<AccountScreen>(index)) screen->ForgetCustomer();
}

void AccountScreen::ShowOverlay() {
  if (Shell) overlays_.push_back(LoadingOverlay::ShowOver(*Shell));
}

void AccountScreen::HideOverlay() {
  if (!Shell || overlays_.empty()) return;
  // With two requests under way, whichever ends first takes the front overlay, and the other
  // overlay stays up until the second ends.
  auto overlay = std::move(overlays_.front());
  overlays_.pop_front();
  LoadingOverlay::HideShown(*Shell, overlay);
}

void AccountScreen::CreateClient() {
  try {
    Client = ServiceClientFactory::CreateClient();
    clientError_.clear();
  } catch (const std::exception& e) {
    Client = nullptr;
    // StartRequest later passes this text on as the cause, so it reaches the log but not the
    // customer.
    clientError_ = e.what();
  }
}

void AccountScreen::FailureStep(const std::string& cause, AfterAlert after,
                                const std::string& shown) {
  LogFailure(cause);
  // The factory's text for an unreachable service is written for the customer; nothing else a
  // failure carries is.
  AlertStep(shown == ServiceClientFactory::kReplacementErrorText ? shown : FailureText(), after);
}

void AccountScreen::AlertStep(const std::string& text, AfterAlert after) {
  // The alert is not waited for: the overlay fades and the screen goes back beneath it.
  OnMainThread([this, text, after] {
    ShowAlert(text);
    RequestFailed();
    HideOverlay();
    if (after == AfterAlert::GoBack && Shell) Shell->PopScreen(true);
  });
}

std::shared_ptr<AccountLoginController> AccountScreen::LoginScreen() const {
  return Shell ? Shell->Screen<AccountLoginController>(SplitViewController::ScreenIndex::Login)
               : nullptr;
}

std::string AccountScreen::CustomerName() const {
  const auto login = LoginScreen();
  const auto& customer = login ? login->Customer : nullptr;
  return customer ? customer->AccountName.value_or("") : "";
}

void AccountScreen::ReloadRows(const std::shared_ptr<UITableView>& table) {
  OnMainThread([&table] {
    if (table) table->reloadData();
  });
}

void AccountScreen::ReloadRowsFromTop(const std::shared_ptr<UITableView>& table) {
  OnMainThread([&table] {
    if (!table) return;
    table->reloadData();
    table->setContentOffset({table->contentOffset().x, table->minimumContentOffset().y});
  });
}

void AccountScreen::SetLabel(const std::shared_ptr<UILabel>& label, std::string text) {
  if (label) label->setText(std::move(text));
}

// Measures first, then applies the smallest fit. If three labels fit at 17, 12 and 15 points, the
// row gets 12; a label whose minimum is 14 still gets 14, and one laid out at 10 stays at 10.
void AccountScreen::FitInOneSize(std::initializer_list<ShrinkingLabel> row) {
  auto shrinks = [](const ShrinkingLabel& l) {
    return l.label && l.font && l.label->minimumFontSize() > 0 && l.label->numberOfLines() == 1;
  };
  double size = 0;
  bool any = false;
  for (const auto& l : row) {
    if (!shrinks(l)) continue;
    // Measured with the layout's font, not the label's current one, so repeated calls do not
    // shrink the text further each time.
    const double fits =
        NSString(l.label->text())
            .fontSizeToFitWidth(l.font, l.label->bounds().Width(), l.label->minimumFontSize());
    // The first fit is taken as it is; compared with the initial 0 it would always lose.
    size = any ? std::min(size, fits) : fits;
    any = true;
  }
  for (const auto& l : row) {
    if (!shrinks(l)) continue;
    // Never above the layout's own size, nor below the label's smallest.
    const double own = std::max(std::min(size, l.font->pointSize()), l.label->minimumFontSize());
    l.label->setFont(own == l.font->pointSize() ? l.font
                                                : UIFont::fontWithName(l.font->fontName(), own));
  }
}

// Call ShowOverlay before this: a start that fails at once hides an overlay here, and one shown
// afterwards would stay up.
void AccountScreen::StartRequest(const std::function<void()>& start, AfterAlert after) {
  if (!Client) return FailureStep(clientError_, after);
  try {
    start();
  } catch (const std::exception& e) {
    FailureStep(e.what(), after);
  }
}
