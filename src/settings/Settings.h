#pragma once

#include <string>
#include <string_view>

// The addresses of the outside services. Each has a built-in default pointing at the local
// service doubles and can be overridden for a deployment by an environment variable named
// beside it. Read on every call, so tests and scripts can point the app elsewhere.
class Settings {
 public:
  // The account service's three endpoints (0, 1, 2). Use https for anything but loopback: the
  // login sends the customer's password.
  static constexpr std::string_view kDefaultAccountServiceUrl =
      "http://127.0.0.1:8731/AccountService.svc";
  static constexpr const char* kAccountServiceUrlVariables[3] = {
      "FIELDAPP_ACCOUNT_SERVICE_URL_0",
      "FIELDAPP_ACCOUNT_SERVICE_URL_1",
      "FIELDAPP_ACCOUNT_SERVICE_URL_2",
  };
  static std::string AccountServiceUrl(int endpoint);

  // The bids and markets pages: address formats with numbered placeholders. Bids: {0} site,
  // {1} layout, {2} commodity (empty), {3} location name. Markets: {0} site, {1} layout,
  // {2} page width in points.
  static constexpr std::string_view kDefaultBidsPageAddressFormat =
      "http://127.0.0.1:8732/bids?site={0}&layout={1}&commodity={2}&location={3}";
  static constexpr const char* kBidsPageAddressFormatVariable = "FIELDAPP_BIDS_PAGE_URL_FORMAT";
  static std::string BidsPageAddressFormat();
  static constexpr std::string_view kDefaultMarketsPageAddressFormat =
      "http://127.0.0.1:8732/markets?site={0}&layout={1}&width={2}";
  static constexpr const char* kMarketsPageAddressFormatVariable =
      "FIELDAPP_MARKETS_PAGE_URL_FORMAT";
  static std::string MarketsPageAddressFormat();

 protected:
  // The variable's value when set and not empty, else the default.
  static std::string FromEnvironment(const char* variable, std::string_view fallback);
};
