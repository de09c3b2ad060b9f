#include "platform/tween/tweens.h"

#include <algorithm>
#include <cstdint>  // tweeny needs the fixed-width integers in scope first
#include <utility>

#include <tweeny.h>

#include "platform/engine/callback_fault.h"
#include "platform/engine/runtime.h"

namespace pitlane {

// tweeny's easing equations shape the moves. Its tween object is not used to run them: it
// quantises progress to whole steps of its integer duration, and a move here is timed in
// seconds of scaled time, so the curve is evaluated straight from the progress.
struct TweenCurve {
  Vec3 from;
  Vec3 to;
  Ease ease;

  [[nodiscard]] Vec3 at(float p) const {
    if (ease == Ease::OutBack) {
      return {tweeny::easing::backOut.run(p, from.x, to.x), tweeny::easing::backOut.run(p, from.y, to.y),
              tweeny::easing::backOut.run(p, from.z, to.z)};
    }
    return {tweeny::easing::linear.run(p, from.x, to.x), tweeny::easing::linear.run(p, from.y, to.y),
            tweeny::easing::linear.run(p, from.z, to.z)};
  }
};

namespace {
std::unique_ptr<TweenCurve> make_curve(Vec3 from, Vec3 to, Ease ease) {
  return std::make_unique<TweenCurve>(TweenCurve{from, to, ease});
}
}  // namespace

// --- TweenNode --------------------------------------------------------------------------------

TweenNode::~TweenNode() = default;

void TweenNode::kill() {
  if (is_active()) state_ = State::Killed;
}

bool TweenNode::targets_alive() const {
  return std::all_of(links_.begin(), links_.end(), [](const Ref<GameObject>& r) { return static_cast<bool>(r); });
}

bool TweenNode::depends_on(const GameObject& /*object*/) const { return false; }

void TweenNode::complete() {
  state_ = State::Completed;
  // Moved out first: the callback may make new tweens or kill this one, and runs only once.
  std::function<void()> fn = std::move(on_complete_);
  on_complete_ = nullptr;
  if (fn) fn();
}

bool TweenNode::spend_delay(double& dt) {
  if (delay_spent_ >= delay_) return true;
  delay_spent_ += dt;
  if (delay_spent_ < delay_) {
    dt = 0;
    return false;
  }
  dt = delay_spent_ - delay_;
  delay_spent_ = delay_;
  return true;
}

// --- Tween ------------------------------------------------------------------------------------

Tween::Tween(Tweens& owner, GameObject& target, TweenProperty property, Vec3 to, float seconds)
    : TweenNode(owner), target_(&target), property_(property), to_(to), duration_(seconds > 0 ? seconds : 0) {}

Tween::~Tween() = default;

bool Tween::targets_alive() const { return target_ && TweenNode::targets_alive(); }

bool Tween::depends_on(const GameObject& object) const { return target_.get() == &object; }

void Tween::write(Vec3 value) const {
  Transform& t = target_->transform();
  switch (property_) {
    case TweenProperty::Position:
      t.set_position(value);
      break;
    case TweenProperty::LocalPosition:
      t.set_local_position(value);
      break;
    case TweenProperty::LocalX: {
      Vec3 p = t.local_position();
      p.x = value.x;
      t.set_local_position(p);
      break;
    }
  }
}

bool Tween::advance(double& dt) {
  if (!is_active()) return true;
  if (!targets_alive()) {
    state_ = State::Killed;
    return true;
  }
  if (!spend_delay(dt)) return false;
  if (state_ == State::Waiting) {
    const Transform& t = target_->transform();
    from_ = property_ == TweenProperty::Position ? t.position() : t.local_position();
    if (property_ == TweenProperty::LocalX) to_ = {to_.x, from_.y, from_.z};
    curve_ = make_curve(from_, to_, ease_);
    state_ = State::Running;
  }
  elapsed_ += dt;
  if (elapsed_ >= duration_) {
    dt = elapsed_ - duration_;
    elapsed_ = duration_;
    // The exact target, not the curve's last value: start + (end - start) is not always end
    // in floating point, and a coin must land where it was sent.
    write(to_);
    curve_.reset();
    complete();
    return true;
  }
  dt = 0;
  write(curve_->at(static_cast<float>(elapsed_ / duration_)));
  return false;
}

// --- Sequence ---------------------------------------------------------------------------------

Sequence::~Sequence() = default;

Sequence& Sequence::append(Tween& tween) {
  if (state_ != State::Waiting || current_ > 0 || delay_spent_ > 0) {
    owner_->runtime_->log().error("Tween sequence: cannot append to a sequence that has started");
    return *this;
  }
  std::unique_ptr<Tween> owned = owner_->adopt(tween);
  if (!owned) {
    owner_->runtime_->log().error("Tween sequence: only a new tween in no other sequence can be appended");
    return *this;
  }
  owned->in_sequence_ = true;
  parts_.push_back(Part{std::move(owned), 0, 0});
  return *this;
}

Sequence& Sequence::append_interval(float seconds) {
  if (state_ != State::Waiting || current_ > 0 || delay_spent_ > 0) {
    owner_->runtime_->log().error("Tween sequence: cannot append to a sequence that has started");
    return *this;
  }
  parts_.push_back(Part{nullptr, seconds > 0 ? seconds : 0, 0});
  return *this;
}

double Sequence::total_seconds() const {
  double total = delay_;
  for (const Part& p : parts_) total += p.tween ? p.tween->total_seconds() : p.pause;
  return total;
}

bool Sequence::targets_alive() const {
  if (!TweenNode::targets_alive()) return false;
  return std::all_of(parts_.begin(), parts_.end(), [](const Part& p) { return !p.tween || p.tween->targets_alive(); });
}

bool Sequence::depends_on(const GameObject& object) const {
  return std::any_of(parts_.begin(), parts_.end(),
                     [&](const Part& p) { return p.tween && p.tween->depends_on(object); });
}

bool Sequence::advance(double& dt) {
  if (!is_active()) return true;
  if (!targets_alive()) {
    state_ = State::Killed;
    return true;
  }
  if (!spend_delay(dt)) return false;
  state_ = State::Running;
  while (current_ < parts_.size()) {
    Part& part = parts_[current_];
    if (part.tween) {
      if (!part.tween->advance(dt)) return false;
      // A part's callback may have killed this sequence or destroyed a later part's target.
      if (part.tween->state_ == State::Killed || !is_active()) {
        state_ = State::Killed;
        return true;
      }
    } else {
      part.pause_spent += dt;
      if (part.pause_spent < part.pause) {
        dt = 0;
        return false;
      }
      dt = part.pause_spent - part.pause;
    }
    ++current_;
  }
  complete();
  return true;
}

// --- Tweens -----------------------------------------------------------------------------------

Tweens::Tweens(Runtime& runtime) : runtime_(&runtime) {
  hook_ = runtime.add_hook(FramePhase::AfterScheduler, "tweens", [this](float dt) { advance(dt); });
}

Tweens::~Tweens() { runtime_->remove_hook(hook_); }

Tween& Tweens::move(Transform& target, Vec3 to, float seconds) {
  live_.push_back(std::unique_ptr<Tween>(new Tween(*this, target.game_object(), TweenProperty::Position, to, seconds)));
  return static_cast<Tween&>(*live_.back());
}

Tween& Tweens::move_local(Transform& target, Vec3 to, float seconds) {
  live_.push_back(
      std::unique_ptr<Tween>(new Tween(*this, target.game_object(), TweenProperty::LocalPosition, to, seconds)));
  return static_cast<Tween&>(*live_.back());
}

Tween& Tweens::move_local_x(Transform& target, float to, float seconds) {
  live_.push_back(
      std::unique_ptr<Tween>(new Tween(*this, target.game_object(), TweenProperty::LocalX, {to, 0, 0}, seconds)));
  return static_cast<Tween&>(*live_.back());
}

Sequence& Tweens::sequence() {
  live_.push_back(std::unique_ptr<Sequence>(new Sequence(*this)));
  return static_cast<Sequence&>(*live_.back());
}

std::unique_ptr<Tween> Tweens::adopt(Tween& tween) {
  if (tween.state_ != TweenNode::State::Waiting || tween.in_sequence_ || tween.delay_spent_ > 0) return nullptr;
  for (auto& slot : live_) {
    if (slot.get() == &tween) {
      std::unique_ptr<Tween> owned(static_cast<Tween*>(slot.release()));
      return owned;  // the empty slot is swept by compact()
    }
  }
  return nullptr;
}

int Tweens::kill(const GameObject& target) {
  int killed = 0;
  for (auto& t : live_) {
    if (t && t->is_active() && t->depends_on(target)) {
      t->kill();
      ++killed;
    }
  }
  return killed;
}

int Tweens::kill(const Transform& target) { return kill(target.game_object()); }

void Tweens::kill_all() {
  for (auto& t : live_) {
    if (t) t->kill();
  }
}

std::size_t Tweens::active_count() const {
  return static_cast<std::size_t>(std::count_if(
      live_.begin(), live_.end(), [](const auto& t) { return t && t->is_active() && t->targets_alive(); }));
}

bool Tweens::is_tweening(const Transform& target) const {
  return std::any_of(live_.begin(), live_.end(), [&](const auto& t) {
    return t && t->is_active() && t->targets_alive() && t->depends_on(target.game_object());
  });
}

void Tweens::advance(float scaled_dt) {
  if (advancing_) return;  // a callback that steps the world by hand must not re-enter
  ended_.clear();          // their handles have had a whole frame to go out of use
  // At time scale 0 the tween world stands still: nothing starts, moves or completes.
  if (scaled_dt > 0) {
    advancing_ = true;
    // Tweens made by callbacks during this walk land past `n` and wait for the next frame.
    const std::size_t n = live_.size();
    for (std::size_t i = 0; i < n; ++i) {
      TweenNode* t = live_[i].get();
      if (t == nullptr || !t->is_active()) continue;
      double dt = scaled_dt;
      try {
        t->advance(dt);
      } catch (...) {
        // A completion callback is game code: the one rule for faults in callbacks holds here
        // too. That tween ends; the others, and the next frames, go on.
        t->kill();
        runtime_->log().error("a tween's completion callback threw: " + exception_message(std::current_exception()) +
                              "; the tween is ended");
      }
    }
    advancing_ = false;
  }
  compact();
}

void Tweens::compact() {
  std::size_t out = 0;
  for (std::size_t i = 0; i < live_.size(); ++i) {
    if (!live_[i]) continue;
    if (!live_[i]->is_active()) {
      ended_.push_back(std::move(live_[i]));
      continue;
    }
    if (out != i) live_[out] = std::move(live_[i]);
    ++out;
  }
  live_.resize(out);
}

}  // namespace pitlane
