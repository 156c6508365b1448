/*
 * Store work passes through Try, which turns a std::exception into a logged false, and Import and
 * TryRead are built on it. The pending flag lives in the store, so it decides whether the next
 * read imports first.
 */
#include "pins/StoreReader.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "data/LocationLoader.h"
#include "data/LocationStore.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"

bool StoreReader::Try(std::string_view what, const std::function<void()>& operation) {
  try {
    operation();
    return true;
  } catch (const std::exception& e) {
    std::cerr << "fieldapp: " << what << ": the location database failed: " << e.what() << '\n';
  }
  if (!ShowsAlert) return false;
  const auto& alerts = UIApplication::sharedApplication().visibleAlerts();
  const auto shown = Shown.lock();
  // A live weak pointer is not enough, since a dismissed alert may still be owned elsewhere; it
  // must also be among the visible ones.
  if (shown && std::find(alerts.begin(), alerts.end(), shown) != alerts.end()) return false;
  auto alert = UIAlertView::initWithTitle(AlertTitle, AlertText, {}, AlertButtonTitle);
  Shown = alert;
  alert->show();
  return false;
}

bool StoreReader::Import(LocationStore& store) {
  const bool imported =
      Try("importing the location file", [&] { LocationLoader().ImportLocations(store); });
  // Written on success too, which clears the flag left by an earlier failure.
  store.set_ImportPending(!imported);
  return imported;
}

bool StoreReader::TryRead(LocationStore& store, std::string_view what,
                          const std::function<void()>& read) {
  if (store.ImportPending() && !Import(store)) return false;
  return Try(what, read);
}
