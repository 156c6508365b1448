/*
 * Asks the system for its hardware identifier, trims it at the first zero byte and looks it up in
 * a fixed table by exact comparison. A model missing from the table is not matched to a near
 * relative: "iPhone3,3" gives Unknown, not iPhone4.
 */
#include "shell/DeviceModel.h"

#include <array>
#include <utility>

#include "foundation/SystemInfo.h"

namespace {

using Kind = DeviceModel::DeviceModelKind;

// Checked in this order; the first identifier equal to the device's decides.
constexpr std::array<std::pair<std::string_view, Kind>, 14> ModelIdentifiers{{
    {"iPhone1,1", Kind::iPhone},
    {"iPhone1,2", Kind::iPhone3G},
    {"iPhone2,1", Kind::iPhone3GS},
    {"iPhone3,1", Kind::iPhone4},
    {"iPhone4,1", Kind::iPhone4S},
    {"iPod1,1", Kind::iPodTouch1G},
    {"iPod2,1", Kind::iPodTouch2G},
    {"iPod3,1", Kind::iPodTouch3G},
    {"iPod4,1", Kind::iPodTouch4G},
    {"iPad1,1", Kind::iPad},
    {"iPad2,1", Kind::iPad2},
    {"iPad2,2", Kind::iPad2},
    {"iPad2,3", Kind::iPad2},
    {"i386", Kind::Simulator},
}};

Kind KindOf(std::string_view identifier) {
  for (const auto& [model, kind] : ModelIdentifiers) {
    if (identifier == model) return kind;
  }
  return Kind::Unknown;
}

}  // namespace

DeviceModel::DeviceModelKind DeviceModel::Kind() {
  auto answer = fdn::SystemInfo::ValueByName(SystemValueName);
  if (!answer || answer->empty()) return DeviceModelKind::Unknown;
  // The system hands the identifier over as a zero-terminated text.
  std::string_view identifier(*answer);
  // The view spans the answer's full length, so a terminator counted in it would make "iPad2,1"
  // eight characters long and equal to no entry. Without a zero byte, find returns npos and the
  // whole text stays.
  identifier = identifier.substr(0, identifier.find('\0'));
  return KindOf(identifier);
}
