/*
 * Gives the wrapper exception the message of the failure it wraps, or a fixed sentence when that
 * is null or not a std::exception.
 */
#include "system/Exceptions.h"

namespace sys {

namespace {

std::string MessageOf(const std::exception_ptr& inner) {
  if (!inner) return "Exception has been thrown by the target of an invocation.";
  try {
    std::rethrow_exception(inner);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Exception has been thrown by the target of an invocation.";
  }
}

}  // namespace

// The base is initialised before inner_, so MessageOf reads the pointer before it is moved from.
TargetInvocationException::TargetInvocationException(std::exception_ptr inner)
    : Exception(MessageOf(inner)), inner_(std::move(inner)) {}

}  // namespace sys
