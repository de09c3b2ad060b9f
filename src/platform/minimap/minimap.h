#pragma once
// Minimap: the overhead map camera. Each frame, after every update, it places its own object
// `height` units above its target, looking straight down (turned with the target's heading
// when rotate_with_target is set), and the front end draws the markers from there.
//
// The height is the player's setting and survives restarts: it is read from the store key
// "MinimapCameraHeight" when the minimap wakes and written there by set_height.

#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Minimap;

// The minimap package's module: the live minimap of its runtime (tests false once destroyed).
struct MinimapRecord {
  Ref<Minimap> current;
};

class Minimap : public Component {
 public:
  static constexpr std::string_view kHeightKey = "MinimapCameraHeight";
  static constexpr float kDefaultHeight = 60.0f;

  // What the map follows; nothing moves while it is empty or its object is gone.
  Ref<GameObject> target;
  bool rotate_with_target = true;
  float view_size = 50.0f;  // half the height of the area shown, in world units

  // The minimap of the current runtime (the one that woke last and still exists), or nullptr.
  [[nodiscard]] static Minimap* instance();

  void set_target(GameObject& object) { target = Ref<GameObject>(&object); }
  [[nodiscard]] float height() const { return height_; }
  // Kept in the store at once (saved by the store's own rules); values below 1 count as 1.
  void set_height(float height);

  void awake() override;
  void late_update() override;
  void on_destroy() override;

 private:
  float height_ = kDefaultHeight;
};

}  // namespace pitlane
