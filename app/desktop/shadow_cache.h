#pragma once
// ShadowCache: which of the sun's shadow casters have to be drawn into the map this frame.
//
// Most of what casts a shadow (terrain, trees, buildings, rails) never moves, so the map keeps
// it: the map covers the view's own sphere (ShadowFit) with a margin around it and is drawn
// afresh only when the view's sphere leaves it, when the sun or the map's size changes, or when
// a kept caster appears, goes or moves. What moves (cars, falling rocks, turning blades) is
// drawn every frame over the kept map, each into its own patch of texels, and the patches are
// put back to what was kept before the next frame draws its own.
//
// A caster counts as moving while its place, size or shape has changed within the last
// kSettleFrames frames, or always when it belongs to a car or to a body the physics moves.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/desktop/draw_list.h"
#include "app/desktop/gl_device.h"
#include "app/desktop/shadow_fit.h"

namespace pitlane {
class Renderer;
}

namespace pitlane::app {

// A rect of texels of a map, origin at its first texel.
struct TexelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The texels of a map placed by `fit` (map_size square) that a caster inside `bounds` can darken,
// a texel of room around them; false (and `out` untouched) when it misses the map.
[[nodiscard]] bool texel_rect(const ShadowFit& fit, int map_size, const Bounds& bounds, TexelRect& out);

// The rects merged where they overlap and laid out side by side in a keep of keep_size texels
// square; false when they do not all fit.
[[nodiscard]] bool pack_patches(const std::vector<TexelRect>& rects, int keep_size, std::vector<ShadowPatch>& out);

class ShadowCache {
 public:
  static constexpr std::int64_t kSettleFrames = 30;

  // Places the map for a frame. `needed` is the view's own fit (the sphere the map must hold);
  // the map is `map_size` texels square over that sphere grown by `margin` metres. `renderers`
  // is every renderer of the scene, `frame` the frame's number and `map_serial` the device's
  // (GlDevice::shadow_map_serial: a map drawn under another one is gone). True when the kept
  // casters have to be drawn again (kept() lists them); moving() lists what is drawn every
  // frame either way.
  bool update(const ShadowFit& needed, Vec3 light_direction, float margin, int map_size,
              const std::vector<Renderer*>& renderers, std::int64_t frame, std::uint64_t map_serial);
  // Once the kept casters have been drawn: the serial the device gave that map.
  void kept_drawn(std::uint64_t map_serial);
  // Draw everything again next frame (the map was lost or drawn over).
  void invalidate() { valid_ = false; }

  [[nodiscard]] const ShadowFit& fit() const { return fit_; }
  [[nodiscard]] int map_size() const { return size_; }
  [[nodiscard]] const std::vector<Renderer*>& kept() const { return kept_; }
  [[nodiscard]] const std::vector<Renderer*>& moving() const { return moving_; }
  // How many times the kept casters have been drawn (what the cache saves shows as this staying
  // put while the view moves within the margin).
  [[nodiscard]] std::uint64_t redraws() const { return redraws_; }

 private:
  struct Seen {
    std::uint64_t pose = 0;  // a hash of its place, size and shape
    std::int64_t changed = 0;
    std::int64_t seen = 0;
    bool always_moving = false;
  };
  [[nodiscard]] bool holds(const ShadowFit& needed) const;

  std::unordered_map<const Renderer*, Seen> seen_;
  std::vector<Renderer*> kept_;
  std::vector<Renderer*> moving_;
  ShadowFit fit_;
  Vec3 light_;
  float margin_ = -1;
  int size_ = 0;
  bool valid_ = false;
  std::uint64_t kept_hash_ = 0;  // of what the map holds
  std::uint64_t serial_ = 0;     // the device's serial of that map
  std::uint64_t redraws_ = 0;
  std::int64_t swept_ = 0;  // the frame the records of gone renderers were last dropped
};

}  // namespace pitlane::app
