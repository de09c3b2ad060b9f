/*
 * Compares the mission's timer with the value of the frame before and plays one sound when it has
 * dropped into the last seconds. awake finds the mission and the sound source that update needs;
 * without a mission or its timer label, update does nothing.
 */
#include "content/countdown_chime.h"

#include "content/sounds.h"
#include "gameplay/mission_ai.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/ui/text.h"

namespace pitlane {

void CountdownChime::awake() {
  if (auto* m = game_object().get_component<MissionAI>()) mission_ = *m;
  if (!source) {
    auto& s = game_object().add_component<AudioSource>();
    s.volume = 0.6f;
    source = s;
  }
}

void CountdownChime::update() {
  if (!mission_ || !mission_->txtTimer) return;
  const GameObject* display = mission_->txtTimer->game_object().transform().parent() != nullptr
                                  ? &mission_->txtTimer->game_object().transform().parent()->game_object()
                                  : &mission_->txtTimer->game_object();
  const std::int32_t now = mission_->timer;
  // The first visible frame only records the timer, so a value changed while the display was
  // hidden makes no sound.
  if (!seen_ || !display->active_in_hierarchy()) {
    seen_ = display->active_in_hierarchy();
    last_ = now;
    return;
  }
  if (now == last_) return;
  const bool ticked_down = now < last_;
  last_ = now;
  // Only a tick of the clock into the last seconds sounds; ticks past zero repeat nothing.
  if (!ticked_down || now < 0 || now > warn_from || !source) return;
  source->clip = now == 0 ? content::sounds::countdown_end() : content::sounds::countdown_tick();
  source->play();
  ++beeps_;
}

}  // namespace pitlane
