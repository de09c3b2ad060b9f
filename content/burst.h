#pragma once
// Burst: a short spray of pieces from a point — sparks off a hit, confetti at a gate, debris and
// smoke of an explosion. Each piece is a small shape thrown out at a seeded random speed, falls
// (or rises, for smoke) and shrinks away; the burst's object is destroyed when the last piece
// has gone. Scaled time: a paused game holds it in the air.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;
class Renderer;

struct BurstLook {
  int pieces = 12;
  float speed = 8;        // metres per second, the fastest piece
  float up = 4;           // extra upward speed
  float gravity = -12;    // metres per second squared (positive: smoke rises)
  float size = 0.25f;     // a piece's edge, metres
  float grow = 0;         // size gained per second (smoke swells)
  float lifetime = 0.8f;  // seconds
  Color color{1, 0.8f, 0.3f, 1};
  Color color_end{1, 0.3f, 0.1f, 1};  // colour at the end of its life
};

class Burst : public Component {
 public:
  BurstLook look;
  unsigned seed = 1;

  // A burst object at `at` (a scene root, so it outlives whatever made it).
  static Burst& spawn(Runtime& rt, std::string name, Vec3 at, const BurstLook& look, unsigned seed);

  void start() override;
  void update() override;

 private:
  struct Piece {
    Ref<GameObject> object;
    Vec3 velocity;
    Ref<Renderer> renderer;  // found once, not by a type search per piece every frame
  };
  std::vector<Piece> pieces_;
  float age_ = 0;
};

}  // namespace pitlane
