#pragma once
// AnimationClip: a legacy animation made in code: keyframes of the local position and local
// rotation (Euler degrees) of the animated object, sampled by linear interpolation. A clip
// with no keys of a kind leaves that part of the transform alone, so a clip may be only a
// timed state (its length) for the front end's character poses.

#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace pitlane {

enum class WrapMode {
  Default,       // the clip's own mode, else Once
  Once,          // plays to the end, stops and goes back to the start
  Loop,          // starts over at the end
  PingPong,      // runs back and forth
  ClampForever,  // holds the last frame at the end and keeps playing
};

struct PositionKey {
  float time = 0;
  Vec3 value;
};
struct RotationKey {
  float time = 0;
  Vec3 euler;  // degrees
};

struct AnimationClip {
  std::string name;
  float length = 1.0f;  // seconds
  WrapMode wrap_mode = WrapMode::Default;
  std::vector<PositionKey> position_keys;  // in time order
  std::vector<RotationKey> rotation_keys;  // in time order
};

}  // namespace pitlane
