/*
 * Looks up contract operations by exact name and builds their action text.
 */
#include "soap/Contract.h"

namespace soap {

const OperationInfo* ContractDescription::Find(std::string_view operation) const {
  for (const auto& op : operations) {
    if (op.name == operation) return &op;
  }
  return nullptr;
}

std::string ContractDescription::Action(const OperationInfo& operation) const {
  std::string action(ns);
  // Adds a slash only where one is missing: urn:a, S and Get give urn:a/S/Get.
  if (!action.empty() && action.back() != '/') action += '/';
  action += name;
  action += '/';
  action += operation.name;
  return action;
}

}  // namespace soap
