/*
 * Checks that the machine name is looked up from the system, and that values set by a test replace
 * it until they are cleared.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "foundation/SystemInfo.h"

using fdn::SystemInfo;

namespace {

TEST(SystemInfo, MachineModelComesFromTheSystemUnlessATestSetsIt) {
  utsname info{};
  ASSERT_EQ(uname(&info), 0);
  EXPECT_EQ(SystemInfo::ValueByName("hw.machine"), std::string(info.machine));
  EXPECT_EQ(SystemInfo::ValueByName("hw.nothing"), std::nullopt);

  SystemInfo::SetValueForTesting("hw.machine", "iPhone7,2");
  EXPECT_EQ(SystemInfo::ValueByName("hw.machine"), "iPhone7,2");
  // Setting nullopt makes the name read as unknown; the system's value returns after
  // ClearValuesForTesting.
  SystemInfo::SetValueForTesting("hw.machine", std::nullopt);
  EXPECT_EQ(SystemInfo::ValueByName("hw.machine"), std::nullopt);

  SystemInfo::ClearValuesForTesting();
  EXPECT_EQ(SystemInfo::ValueByName("hw.machine"), std::string(info.machine));
}

}  // namespace
