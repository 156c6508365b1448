#include "app/Application.h"

#include <exception>
#include <iostream>
#include <optional>

#include "app/AppDelegate.h"
#include "app/Screens.h"
#include "app/SettingsCheck.h"
#include "foundation/Folders.h"
#include "foundation/HttpClient.h"
#include "settings/Settings.h"
#include "ui/UIApplication.h"

int Application::Main(int argc, char* argv[]) {
  try {
    // The location database lives in a folder the app does not create itself.
    fdn::Folders::EnsureStandard();
  } catch (const std::exception& e) {
    std::cerr << "fieldapp: " << e.what() << '\n';
    return 1;
  }
  // A wrong setting stops the app before it runs against addresses or places nobody meant.
  if (const auto problems = SettingsCheck::Problems(); !problems.empty()) {
    for (const auto& problem : problems) std::cerr << "fieldapp: " << problem << '\n';
    return 2;
  }
  fdn::HttpClient::TrustAuthoritiesIn(Settings::ExtraAuthoritiesFile());
  RegisterAppClasses();
  return UIApplicationMain(argc, argv, std::nullopt, AppDelegate::ClassName);
}
