#pragma once

#include <memory>

#include "service/OperationTable.h"
#include "service/RecordNames.h"
#include "system/Event.h"

// What a screen's header needs of the account service client: the names of the client, its
// completion arguments and the records, and the completion event types. It pulls in neither the
// contract nor the records' members, so changing a record rebuilds only the units that read one.
// Units that start calls or read results include service/AccountServiceClient.h.

class AccountServiceClient;

#define FA_DECLARE_COMPLETED_ARGS(Pos, Name, ...) class Name##CompletedEventArgs;
FA_ACCOUNT_SERVICE_OPERATIONS(FA_DECLARE_COMPLETED_ARGS)
#undef FA_DECLARE_COMPLETED_ARGS

// Handlers of a completion event get the client that raised it and the completion arguments.
template <class Args>
using CompletedEvent = sys::Event<AccountServiceClient&, const std::shared_ptr<const Args>&>;
template <class Args>
using CompletedEventHandler = typename CompletedEvent<Args>::Handler;

template <class Args>
CompletedEventHandler<Args> MakeCompletedHandler(typename CompletedEvent<Args>::Function fn) {
  return CompletedEvent<Args>::MakeHandler(std::move(fn));
}
