#pragma once
// Tweens: the runtime service that makes and plays tweens (runtime.module<Tweens>()).
//
// Tweens advance once a frame after the scheduler, by that frame's scaled time, so they stop
// with the time scale at 0 and run slow or fast with it. A tween made before that point of a
// frame gets the frame's time; one made during the advance (from a completion callback)
// starts with the next frame, so a chain of zero-length tweens moves one step per frame and
// can never spin.
//
//   tweens.move_local_x(shine, offset, speed).set_ease(Ease::Linear).set_delay(d).on_complete(fn);
//   auto& seq = tweens.sequence();
//   seq.append(tweens.move(coin, scatter, 0.4f).set_ease(Ease::OutBack));
//   seq.append(tweens.move(coin, destination, 0.3f));
//   seq.on_complete(fn);

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/engine/math.h"
#include "platform/tween/sequence.h"
#include "platform/tween/tween.h"

namespace pitlane {

class Runtime;
class Transform;
class GameObject;

class Tweens {
 public:
  explicit Tweens(Runtime& runtime);
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;
  ~Tweens();

  // Moves the world position of `target` to `to` over `seconds` (scaled; 0 jumps on the first
  // step). Linear unless set_ease says otherwise.
  Tween& move(Transform& target, Vec3 to, float seconds);
  Tween& move_local(Transform& target, Vec3 to, float seconds);
  // Moves only the local x position; y and z are left as they are on every step.
  Tween& move_local_x(Transform& target, float to, float seconds);
  Sequence& sequence();

  // Kills (no callbacks) every tween that moves `target`, and every sequence with a part that
  // does. Returns how many were killed.
  int kill(const Transform& target);
  int kill(const GameObject& target);
  void kill_all();

  // Tweens (and sequences) not yet ended whose targets still exist; parts of sequences are
  // not counted.
  [[nodiscard]] std::size_t active_count() const;
  [[nodiscard]] bool is_tweening(const Transform& target) const;

  // Plays `scaled_dt` seconds; the frame hook calls it.
  void advance(float scaled_dt);

 private:
  friend class Sequence;
  friend class TweenNode;
  std::unique_ptr<Tween> adopt(Tween& tween);
  void compact();

  Runtime* runtime_;
  std::uint64_t hook_ = 0;
  std::vector<std::unique_ptr<TweenNode>> live_;   // creation order; null once adopted or removed
  std::vector<std::unique_ptr<TweenNode>> ended_;  // kept one more frame so handles stay valid
  bool advancing_ = false;
};

}  // namespace pitlane
