#pragma once
// RespawnPoint: marks a trigger volume (a checkpoint) where a car passing through is put back
// later if it leaves the drivable world or stays overturned: at the point, facing the way the
// object faces. CarRecovery remembers the last one its car entered.

#include "platform/engine/component.h"

namespace pitlane {

class RespawnPoint : public Component {};

}  // namespace pitlane
