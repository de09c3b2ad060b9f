#pragma once
// CarRecovery: puts its car back on the road when it can no longer drive on: when it leaves the
// DrivableArea (or falls below its floor), or lies on its side or roof for upside_down_seconds.
// The car goes back to the last RespawnPoint it drove through, else to where it stood when the
// level began, at rest and facing the way that point faces, behind a short fade. reset_now()
// does the same at once (the Reset button and the R key).
//
// Lives on the car's object (next to its CarController). Checks run in physics steps, so a
// paused game resets nothing; the fade follows unscaled time, so it also clears while paused.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class DrivableArea;
class Image;

class CarRecovery : public Component {
 public:
  Ref<DrivableArea> area;  // unset: only the overturned rule applies
  float upside_down_seconds = 3.0f;
  float ride_height = 1.0f;  // metres above the ground where the car is put back
  Ref<Image> fade;           // a full-screen image faded out after a reset (optional)
  float fade_seconds = 0.6f;

  // Puts the car back now.
  void reset_now();

  [[nodiscard]] std::int32_t reset_count() const { return resets_; }
  // Where and facing which heading (degrees about up, 0 facing +z) the next reset puts it.
  [[nodiscard]] Vec3 respawn_position() const { return respawn_position_; }
  [[nodiscard]] float respawn_heading() const { return respawn_heading_; }

  void fixed_update() override;
  void update() override;
  void on_trigger_enter(Collider& other) override;

 private:
  void remember(const Transform& point);
  bool placed_ = false;  // the spawn has been taken
  Vec3 respawn_position_{};
  float respawn_heading_ = 0;
  float overturned_for_ = 0;
  float fade_left_ = 0;
  std::int32_t resets_ = 0;
};

}  // namespace pitlane
