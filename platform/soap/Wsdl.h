#pragma once

#include <string>
#include <string_view>

#include "soap/Contract.h"

namespace soap {

// The WSDL 1.1 document of a contract (SOAP 1.1, document/literal wrapped) with its XML Schema:
// every record type in table order, the request and reply element of every operation, the port
// type, the binding and one service port at the given address. The same table drives the
// codec, so the document describes exactly what the stack sends and reads.
std::string WriteWsdl(const ContractDescription& contract, std::string_view serviceName,
                      std::string_view address);

}  // namespace soap
