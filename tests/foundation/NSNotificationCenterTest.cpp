/*
 * Checks which observers a post reaches, in what order, and how removal acts on a post already
 * under way. Observers append to a local list, so a comparison shows both missing and surplus
 * calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/NSNotificationCenter.h"

namespace {

TEST(NSNotificationCenter, ObserversMatchByNameAndSender) {
  NSNotificationCenter center;
  int fieldA = 0;
  int fieldB = 0;
  std::vector<std::string> seen;
  center.addObserver("changed", &fieldA,
                     [&](const NSNotification& n) { seen.push_back("A:" + n.name); });
  // A null sender matches posts from either field, so the handler looks at n.object to tell them
  // apart.
  center.addObserver("changed", nullptr, [&](const NSNotification& n) {
    seen.push_back(n.object == &fieldB ? "any:B" : "any:other");
  });
  center.addObserver("", &fieldB, [&](const NSNotification& n) { seen.push_back("B:" + n.name); });

  center.postNotificationName("changed", &fieldA);
  center.postNotificationName("changed", &fieldB);
  // Reaches nobody: the first two observers want "changed" and the third wants fieldB.
  center.postNotificationName("ended", &fieldA);
  center.postNotificationName("ended", &fieldB);

  EXPECT_EQ(seen,
            (std::vector<std::string>{"A:changed", "any:other", "any:B", "B:changed", "B:ended"}));
}

TEST(NSNotificationCenter, RemovedObserversAreNotCalledEvenLaterInARunningPost) {
  NSNotificationCenter center;
  int sender = 0;
  std::vector<int> calls;
  // Declared before the first observer, whose handler captures it by reference and reads the token
  // assigned further down.
  NSNotificationCenter::ObserverToken second = 0;
  auto first = center.addObserver("n", &sender, [&](const NSNotification&) {
    calls.push_back(1);
    center.removeObserver(second);
  });
  second = center.addObserver("n", &sender, [&](const NSNotification&) { calls.push_back(2); });

  center.postNotificationName("n", &sender);
  center.removeObserver(first);
  center.removeObserver(first);  // a second removal is harmless
  center.postNotificationName("n", &sender);

  // The first post records 1 and removes the second observer before its turn; the second post
  // finds both gone.
  EXPECT_EQ(calls, std::vector<int>{1});
}

TEST(NSNotificationCenter, DefaultCenterIsOneInstance) {
  EXPECT_EQ(&NSNotificationCenter::defaultCenter(), &NSNotificationCenter::defaultCenter());
}

}  // namespace
