#pragma once
// LevelWorld: the generated world of one level — the road as one continuous mesh along its
// curve with kerbs, guard rails on the outside of sharp bends, the ground and the theme's
// scenery and lamps. It is built when its level first becomes active (the other levels of the
// scene never pay for theirs) and is deterministic for a given curve, theme and seed.
//
// Everything it adds that can be touched sits on the course layer, so the damage sensor never
// counts driving the course. Its ground is a generated terrain (flat under the road, hills away
// from it) with a heightfield collider the cars drive on. While its level is active it stands in
// for the scene's shared flat floor ("Ground", in tiles): the floor's tiles leave the physics
// world, the world answers the wheels' surface (road, kerb, verge, the terrain's material) and
// it sizes the floor's DrivableArea to the ground it made.

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/vehicle/ground_surface.h"

namespace pitlane {

namespace content {
struct Theme;
class RoadPath;
class Terrain;
}  // namespace content

class LevelWorld : public Component {
 public:
  std::vector<Vec3> route;  // spawn, checkpoints, goal: the road's curve runs through them
  const content::Theme* theme = nullptr;
  unsigned seed = 1;

  void awake() override;
  void on_enable() override;
  void on_disable() override;

  // The surface at a ground point (y ignored): road (asphalt), kerb or verge by the distance
  // from the road's middle line, else the theme's ground. Before the world is built: its ground.
  [[nodiscard]] Surface surface_at(Vec3 p) const;
  // The ground's height under a point (y ignored): 0 on the road, the terrain's elsewhere.
  [[nodiscard]] float ground_height(Vec3 p) const;
  // The generated ground, once built.
  [[nodiscard]] const content::Terrain* terrain() const { return terrain_.get(); }

  // Road geometry, shared with the level builder and the tests.
  static constexpr float kRoadHalfWidth = 6.0f;
  static constexpr float kKerbWidth = 1.2f;
  static constexpr float kRailOffset = 8.5f;         // from the middle line
  static constexpr float kSharpTurn = 1.0f / 70.0f;  // per metre: a bend tighter than 70 m radius
  // How far inside the generated ground (and the floor's edge) a car may drive before it is
  // put back on the road.
  static constexpr float kAreaInset = 20.0f;

 private:
  std::shared_ptr<const content::RoadPath> path_;  // the middle line, for surface queries
  std::shared_ptr<const content::Terrain> terrain_;
  Vec2 ground_min_{0, 0};  // the generated ground's corners (x, z); equal: none built
  Vec2 ground_max_{0, 0};
  void dress_scene();
  void take_floor(bool take);
  void build_road();
  void build_ground();
  void build_scenery();
};

}  // namespace pitlane
