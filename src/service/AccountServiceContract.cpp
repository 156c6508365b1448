/*
 * Expands the operation table into a constant array, checks its order at compile time, and exposes
 * it as the contract description from which the WSDL text is also written.
 */
#include "service/AccountServiceContract.h"

#include "settings/Settings.h"
#include "soap/Wsdl.h"

namespace {

constexpr std::string_view kNamespace = "http://schemas.fieldapp.example/2014/account";

#define FA_OPERATION_INFO(Pos, Name, ...) service_ops::Name##Operation::info,
constexpr soap::OperationInfo kOperations[] = {FA_ACCOUNT_SERVICE_OPERATIONS(FA_OPERATION_INFO)};
#undef FA_OPERATION_INFO

// Each row's number must equal its index: the third row must carry 2, or compilation stops.
#define FA_CHECK_POSITION(Pos, Name, ...) static_assert(kOperations[Pos].position == Pos);
FA_ACCOUNT_SERVICE_OPERATIONS(FA_CHECK_POSITION)
#undef FA_CHECK_POSITION

}  // namespace

const soap::ContractDescription& AccountServiceContract() {
  // Built on the first call, with thread-safe initialisation; later calls return the same object.
  static const soap::ContractDescription contract{"IAccountService", kNamespace, kOperations,
                                                  kServiceRecordTypes};
  return contract;
}

std::string AccountServiceWsdl() {
  return soap::WriteWsdl(AccountServiceContract(), "AccountService",
                         Settings::kDefaultAccountServiceUrl);
}
