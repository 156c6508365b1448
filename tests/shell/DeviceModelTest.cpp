/*
 * Checks how a hardware model text is turned into a device kind. Each parameterized case plants an
 * answer in the process-wide SystemInfo, asks DeviceModel for the kind, and clears the answer
 * afterwards. A separate test asks with nothing planted, so the machine's own answer decides.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/SystemInfo.h"
#include "shell/DeviceModel.h"

namespace {

using Kind = DeviceModel::DeviceModelKind;

// An empty optional stands for no answer at all, which is a different case from an empty text.
struct ModelCase {
  std::optional<std::string> answer;
  Kind expected;
};

class DeviceModelTest : public ::testing::TestWithParam<ModelCase> {
 protected:
  // Without this a planted answer would stay for later tests in the same process.
  void TearDown() override { fdn::SystemInfo::ClearValuesForTesting(); }
};

TEST_P(DeviceModelTest, ClassifiesTheHardwareModel) {
  fdn::SystemInfo::SetValueForTesting(std::string(DeviceModel::SystemValueName), GetParam().answer);
  EXPECT_EQ(DeviceModel::Kind(), GetParam().expected) << GetParam().answer.value_or("(none)");
}

// The length 9 keeps the zero byte and the x after it in the string: 7 characters, the zero, then
// x. Built from the literal alone, it would stop at 7 and repeat the plain iPad1,1 case.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, DeviceModelTest,
    ::testing::Values(ModelCase{"iPhone1,1", Kind::iPhone}, ModelCase{"iPhone1,2", Kind::iPhone3G},
                      ModelCase{"iPhone2,1", Kind::iPhone3GS},
                      ModelCase{"iPhone3,1", Kind::iPhone4}, ModelCase{"iPhone4,1", Kind::iPhone4S},
                      ModelCase{"iPod1,1", Kind::iPodTouch1G},
                      ModelCase{"iPod2,1", Kind::iPodTouch2G},
                      ModelCase{"iPod3,1", Kind::iPodTouch3G},
                      ModelCase{"iPod4,1", Kind::iPodTouch4G}, ModelCase{"iPad1,1", Kind::iPad},
                      ModelCase{"iPad2,1", Kind::iPad2}, ModelCase{"iPad2,2", Kind::iPad2},
                      ModelCase{"iPad2,3", Kind::iPad2}, ModelCase{"i386", Kind::Simulator},
                      // Exact text only: letter case, a longer or a shorter text is another model.
                      ModelCase{"iphone1,1", Kind::Unknown}, ModelCase{"IPAD1,1", Kind::Unknown},
                      ModelCase{"iPad2,10", Kind::Unknown}, ModelCase{"iPad2,", Kind::Unknown},
                      // The answer is a zero-terminated text.
                      ModelCase{std::string("iPad1,1\0x", 9), Kind::iPad},
                      ModelCase{"", Kind::Unknown}, ModelCase{std::nullopt, Kind::Unknown}));

TEST(DeviceModelHostTest, ThisMachineIsNoKnownDevice) {
  fdn::SystemInfo::ClearValuesForTesting();
  EXPECT_EQ(DeviceModel::Kind(), Kind::Unknown);
  // Pins the number itself, so adding or moving an enumerator ahead of Unknown fails here.
  EXPECT_EQ(static_cast<int>(Kind::Unknown), 13);
}

}  // namespace
