#pragma once
// Sequence: tweens and pauses played one after another, made by Tweens::sequence(). Time left
// over when one part ends flows into the next, so a sequence lasts exactly the sum of its
// parts. Each part's own completion callback runs as the part ends; the sequence's runs once
// after the last part. If the target of any part is destroyed, the whole sequence is killed.

#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/tween.h"

namespace pitlane {

class Sequence final : public TweenNode {
 public:
  ~Sequence() override;

  // Moves `tween` into the sequence, after the parts already there. The tween must be new
  // (made this frame, not yet started) and in no other sequence; otherwise it is left alone
  // and an error is logged.
  Sequence& append(Tween& tween);
  // A pause of `seconds` (scaled) after the parts already there.
  Sequence& append_interval(float seconds);
  Sequence& set_delay(float seconds) {
    delay_ = seconds > 0 ? seconds : 0;
    return *this;
  }
  Sequence& on_complete(std::function<void()> fn) {
    on_complete_ = std::move(fn);
    return *this;
  }
  // See Tween::set_link.
  Sequence& set_link(GameObject& object) {
    links_.emplace_back(&object);
    return *this;
  }
  [[nodiscard]] double total_seconds() const override;
  [[nodiscard]] std::size_t part_count() const { return parts_.size(); }

 private:
  friend class Tweens;
  explicit Sequence(Tweens& owner) : TweenNode(owner) {}

  bool advance(double& dt) override;
  [[nodiscard]] bool targets_alive() const override;
  [[nodiscard]] bool depends_on(const GameObject& object) const override;

  struct Part {
    std::unique_ptr<Tween> tween;  // null for a pause
    double pause = 0;
    double pause_spent = 0;
  };
  std::vector<Part> parts_;
  std::size_t current_ = 0;
};

}  // namespace pitlane
