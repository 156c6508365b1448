#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace sys {

// Base of every failure the platform raises on purpose. what() is the text shown to the user,
// so it is written for people, never carries addresses, ports or secrets.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A value was unwrapped as a kind it does not hold.
class InvalidCastException : public Exception {
 public:
  InvalidCastException() : Exception("Specified cast is not valid.") {}
  explicit InvalidCastException(const std::string& message) : Exception(message) {}
};

// The object is not in a state that allows the call (e.g. the result of a cancelled operation).
class InvalidOperationException : public Exception {
 public:
  InvalidOperationException()
      : Exception("Operation is not valid due to the current state of the object.") {}
  explicit InvalidOperationException(const std::string& message) : Exception(message) {}
};

class IndexOutOfRangeException : public Exception {
 public:
  IndexOutOfRangeException() : Exception("Index was outside the bounds of the array.") {}
  explicit IndexOutOfRangeException(const std::string& message) : Exception(message) {}
};

// Wraps a failure raised further down (e.g. a stored error read back through a result getter).
// Its message is the inner failure's message, so users see what actually went wrong.
class TargetInvocationException : public Exception {
 public:
  explicit TargetInvocationException(std::exception_ptr inner);
  std::exception_ptr Inner() const { return inner_; }

 private:
  std::exception_ptr inner_;
};

class ArgumentException : public Exception {
 public:
  ArgumentException() : Exception("Value does not fall within the expected range.") {}
  explicit ArgumentException(const std::string& message) : Exception(message) {}
};

class ArgumentNullException : public ArgumentException {
 public:
  ArgumentNullException() : ArgumentException("Value cannot be null.") {}
  explicit ArgumentNullException(const std::string& message) : ArgumentException(message) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
 public:
  ArgumentOutOfRangeException()
      : ArgumentException("Specified argument was out of the range of valid values.") {}
  explicit ArgumentOutOfRangeException(const std::string& message) : ArgumentException(message) {}
};

// Text that does not have the expected form (numbers, dates, GUIDs, XML, JSON).
class FormatException : public Exception {
 public:
  FormatException() : Exception("Input string was not in a correct format.") {}
  explicit FormatException(const std::string& message) : Exception(message) {}
};

// A value that does not fit its type; arithmetic never wraps silently.
class OverflowException : public Exception {
 public:
  OverflowException() : Exception("Value was either too large or too small.") {}
  explicit OverflowException(const std::string& message) : Exception(message) {}
};

class DivideByZeroException : public Exception {
 public:
  DivideByZeroException() : Exception("Attempted to divide by zero.") {}
};

}  // namespace sys
