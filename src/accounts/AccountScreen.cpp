#include "accounts/AccountScreen.h"

#include "accounts/AccountLoginController.h"
#include "foundation/MainLoop.h"
#include "service/ServiceClientFactory.h"
#include "shell/LoadingOverlay.h"
#include "shell/SplitViewController.h"
#include "ui/UIAlertView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

void AccountScreen::ShowAlert(const std::string& text) {
  UIAlertView::initWithTitle("", text, {}, AlertButtonTitle)->show();
}

void AccountScreen::OnMainThread(std::function<void()> step) {
  performOnMainThread(std::move(step), true);
}

std::string AccountScreen::ErrorMessage(const soap::AsyncCompletedEventArgs& args) {
  return ServiceClientFactory::GetErrorMessage(args);
}

void AccountScreen::ShowOverlay() {
  if (Shell) LoadingOverlay::ShowOver(*Shell);
}

void AccountScreen::HideOverlay() {
  if (Shell) LoadingOverlay::HideCurrent(*Shell);
}

void AccountScreen::AlertStep(const std::string& text, AfterAlert after) {
  // The alert is not waited for: the overlay fades and the screen goes back beneath it.
  OnMainThread([this, text = text.empty() ? std::string(UnknownFailureText) : text, after] {
    ShowAlert(text);
    HideOverlay();
    if (after == AfterAlert::GoBack && Shell) Shell->PopScreen(true);
  });
}

std::string AccountScreen::CustomerName() const {
  const auto& customer = Shell && Shell->LoginScreen ? Shell->LoginScreen->Customer : nullptr;
  return customer ? customer->AccountName.value_or("") : "";
}

void AccountScreen::ReloadRows(const std::shared_ptr<UITableView>& table) {
  OnMainThread([&table] {
    if (table) table->reloadData();
  });
}

void AccountScreen::SetLabel(const std::shared_ptr<UILabel>& label, std::string text) {
  if (label) label->setText(std::move(text));
}

void AccountScreen::StartRequest(const std::function<void()>& start, AfterAlert after) {
  try {
    start();
  } catch (const std::exception& e) {
    AlertStep(e.what(), after);
  }
}
