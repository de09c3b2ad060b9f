#pragma once
// DrawCounters: how many draw calls and triangles a frame hands the GL driver, by what they
// draw. Under a software rasterizer every submitted triangle costs vertex shading, clipping
// and setup whatever its size on screen, so the frame benchmark prints these beside its times.

#include <array>
#include <cstdint>
#include <string>

namespace pitlane::app {

// Effects: what a moment throws up (sparks, dust, debris, skid marks), drawn without shadows.
enum class DrawCategory { Terrain, Road, Scenery, Cars, Effects, Sky, Shadow, Minimap, Ui };
inline constexpr int kDrawCategories = 9;

[[nodiscard]] const char* category_name(DrawCategory c);

struct DrawTally {
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
};

class DrawCounters {
 public:
  // One draw call of `triangles` triangles (instances included).
  void add(DrawCategory c, std::uint64_t triangles);
  void clear() { tallies_ = {}; }

  [[nodiscard]] const DrawTally& of(DrawCategory c) const { return tallies_[static_cast<std::size_t>(c)]; }
  [[nodiscard]] DrawTally total() const;

  // One line of the means per frame over `frames` frames: "bench draws: D draws, T triangles
  // per frame; terrain d/t, road d/t, ..." (every category, draws/triangles).
  [[nodiscard]] std::string line(int frames) const;

 private:
  std::array<DrawTally, kDrawCategories> tallies_{};
};

}  // namespace pitlane::app
