#pragma once

#include "service/OperationTable.h"
#include "service/Records.h"
#include "soap/Async.h"
#include "soap/Contract.h"

// One type per operation (LoginOperation, ...): typed request tuple, result type, wire
// descriptor and the conversions to and from generic values.
namespace service_ops {
using namespace soap::tag;
using soap::Named;
#define FA_OPERATION_TYPE(Pos, Name, Result, ...) \
  using Name##Operation = soap::OperationDef<Pos, #Name, Result __VA_OPT__(, ) __VA_ARGS__>;
FA_ACCOUNT_SERVICE_OPERATIONS(FA_OPERATION_TYPE)
#undef FA_OPERATION_TYPE
}  // namespace service_ops

// The contract as the SOAP stack sees it (names, namespace, actions, record types).
const soap::ContractDescription& AccountServiceContract();

// The contract in its begin/end form, implemented by the channel and, forwarding to it, by the
// client. Begin takes the request values in contract order (as the operation's Request tuple),
// the completion callback and the caller's state; End returns the operation's result.
class IAccountService {
 public:
  virtual ~IAccountService() = default;

#define FA_CONTRACT_MEMBERS(Pos, Name, ...)                                                     \
  virtual soap::AsyncResultPtr Begin##Name(const service_ops::Name##Operation::Request& values, \
                                           soap::AsyncCallback callback,                        \
                                           soap::AsyncState state) = 0;                         \
  virtual service_ops::Name##Operation::Result End##Name(const soap::AsyncResultPtr& result) = 0;
  FA_ACCOUNT_SERVICE_OPERATIONS(FA_CONTRACT_MEMBERS)
#undef FA_CONTRACT_MEMBERS
};

// A further interface of the contract; declares nothing of its own.
class IAccountServiceChannel : public IAccountService {};

// The contract's WSDL document as docs/AccountService.wsdl holds it (written by account-wsdl).
std::string AccountServiceWsdl();
