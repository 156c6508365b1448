/*
 * Checks that an invocation failure passes on the message and the kind of the exception it wraps,
 * and has a non-empty message even without one.
 */
#include <gtest/gtest.h>

#include "system/Exceptions.h"

TEST(Exceptions, InvocationFailureShowsTheInnerMessageAndKeepsIt) {
  std::exception_ptr inner =
      std::make_exception_ptr(sys::FormatException("The server sent bad data."));
  sys::TargetInvocationException outer(inner);
  EXPECT_STREQ(outer.what(), "The server sent bad data.");
  try {
    std::rethrow_exception(outer.Inner());
  } catch (const sys::FormatException& e) {
    EXPECT_EQ(e.Message(), "The server sent bad data.");
    return;
  }
  FAIL() << "inner failure lost its kind";
}

TEST(Exceptions, InvocationFailureWithoutAUsableInnerStillHasAMessage) {
  EXPECT_STRNE(sys::TargetInvocationException(nullptr).what(), "");
  // An int is no std::exception, so there is no what() to borrow; a null pointer leaves nothing to
  // rethrow at all.
  EXPECT_STRNE(sys::TargetInvocationException(std::make_exception_ptr(42)).what(), "");
}
