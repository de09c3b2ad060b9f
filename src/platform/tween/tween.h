#pragma once
// Tweens: timed moves of a transform, made by the Tweens service (tweens.h) and advanced by it
// in scaled time once a frame, after the scheduler. A Tween& or Sequence& handed out by the
// service stays valid until the end of the frame after the tween ends (completes or is
// killed); chain its settings at once and do not keep it longer.
//
// A move captures where its target is when it starts (after its delay), so a move queued
// behind a delay picks up whatever happened to the target meanwhile. When the target's object
// is destroyed the move is killed: it stops without its completion callback and never touches
// the object again.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace pitlane {

class Tweens;
class Sequence;
struct TweenCurve;  // the easing curve, built on first step (tweens.cpp)

enum class Ease {
  Linear,
  OutBack,  // overshoots past the target and settles back (overshoot 1.70158)
};

// What a move writes.
enum class TweenProperty { Position, LocalPosition, LocalX };

// The part that moves and sequences share: delay, completion, kill.
class TweenNode {
 public:
  TweenNode(const TweenNode&) = delete;
  TweenNode& operator=(const TweenNode&) = delete;
  virtual ~TweenNode();

  // Neither completed nor killed.
  [[nodiscard]] bool is_active() const { return state_ == State::Waiting || state_ == State::Running; }
  [[nodiscard]] bool is_complete() const { return state_ == State::Completed; }
  // Stops at once, where it is, without the completion callback.
  void kill();
  // Delay plus playing time, in seconds.
  [[nodiscard]] virtual double total_seconds() const = 0;

 protected:
  enum class State { Waiting, Running, Completed, Killed };
  explicit TweenNode(Tweens& owner) : owner_(&owner) {}

  // Spends up to `dt` seconds; returns true once the tween has ended (completed or killed),
  // with the time it did not need left in `dt`.
  virtual bool advance(double& dt) = 0;
  // Whether every object the tween depends on still exists.
  [[nodiscard]] virtual bool targets_alive() const;
  [[nodiscard]] virtual bool depends_on(const GameObject& object) const;
  // Marks the tween completed, then runs its callback once.
  void complete();
  // Spends the delay; false while it is still running.
  bool spend_delay(double& dt);

  Tweens* owner_;
  State state_ = State::Waiting;
  double delay_ = 0;
  double delay_spent_ = 0;
  std::function<void()> on_complete_;
  std::vector<Ref<GameObject>> links_;
  bool in_sequence_ = false;

  friend class Tweens;
  friend class Sequence;
};

class Tween final : public TweenNode {
 public:
  ~Tween() override;

  Tween& set_ease(Ease ease) {
    ease_ = ease;
    return *this;
  }
  // Seconds (scaled) before the move starts; negative counts as 0.
  Tween& set_delay(float seconds) {
    delay_ = seconds > 0 ? seconds : 0;
    return *this;
  }
  // Runs once when the move reaches its end (never when killed).
  Tween& on_complete(std::function<void()> fn) {
    on_complete_ = std::move(fn);
    return *this;
  }
  // Ties the tween to a further object: it is killed (no callback) when that object goes, as
  // it is with its own target. Link the object whose components the callback uses.
  Tween& set_link(GameObject& object) {
    links_.emplace_back(&object);
    return *this;
  }
  [[nodiscard]] double total_seconds() const override { return delay_ + duration_; }
  [[nodiscard]] Ease ease() const { return ease_; }

 private:
  friend class Tweens;
  friend class Sequence;
  Tween(Tweens& owner, GameObject& target, TweenProperty property, Vec3 to, float seconds);

  bool advance(double& dt) override;
  [[nodiscard]] bool targets_alive() const override;
  [[nodiscard]] bool depends_on(const GameObject& object) const override;
  void write(Vec3 value) const;

  Ref<GameObject> target_;
  TweenProperty property_;
  Vec3 to_;
  Vec3 from_{};
  double duration_;
  double elapsed_ = 0;
  Ease ease_ = Ease::Linear;
  std::unique_ptr<TweenCurve> curve_;
};

}  // namespace pitlane
