#pragma once
// CoinSparkle: a coin picture that twinkles. Small four-pointed glints light up one after
// another at seeded places on the coin, swell and fade, each on its own beat; then the glint
// shows again elsewhere. A glint is a child image of the coin, so it moves, hides and goes with
// it, and never takes a click.
//
// On a layer that coins fly across (the coins a rewarded video pays), each_child sparkles every
// coin picture that appears under the layer, one glint each, instead of the layer itself.
//
// The glints follow unscaled time by default: the menus and the end-of-level panel stop the
// game's time and still twinkle. Where each glint is at a given moment is a pure function of
// the seed, so a seeded run looks the same every time.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class GameObject;

class CoinSparkle : public Component {
 public:
  int glints = 3;
  unsigned seed = 1;
  bool unscaled_time = true;
  bool each_child = false;
  float size = 0.55f;  // a glint's width at its brightest, as a share of the coin's width

  // Glint `index` of `count` of a sparkle seeded `seed`, `t` seconds into its life: where it is from the
  // coin's centre (in halves of the coin's width and height; it stays inside the coin), its
  // width as a share of the coin's, and its opacity. Hidden between flashes (opacity 0).
  struct Glint {
    Vec2 offset;
    float size = 0;
    float alpha = 0;
  };
  [[nodiscard]] static Glint glint_at(unsigned seed, int index, int count, double t, float size = 0.55f);

  // Seconds this sparkle has run (unscaled or scaled, as it follows).
  [[nodiscard]] double clock() const { return clock_; }
  // The glints' images, in index order.
  [[nodiscard]] const std::vector<Ref<GameObject>>& glint_objects() const { return objects_; }

  void start() override;
  void update() override;

 private:
  void place();
  void sparkle_children();

  std::vector<Ref<GameObject>> objects_;
  double clock_ = 0;
  unsigned given_ = 0;  // sparkles handed to coins under the layer so far
};

}  // namespace pitlane
