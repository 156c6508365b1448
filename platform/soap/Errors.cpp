/*
 * Builds failure texts from an HTTP status or a stored exception.
 */
#include "soap/Errors.h"

namespace soap {

CommunicationException CommunicationException::ForStatus(long status) {
  return CommunicationException("The service answered with HTTP status " + std::to_string(status) +
                                ".");
}

std::string MessageOf(const std::exception_ptr& error) {
  // Rethrowing a null pointer is undefined, so no error gives empty text.
  if (!error) return {};
  try {
    // An exception_ptr exposes its object only by rethrowing.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An unknown error occurred.";
  }
}

}  // namespace soap
