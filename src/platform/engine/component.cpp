/*
 * Connects a component to the engine through its owner: routines and invokes go to the runtime's
 * scheduler, while enabling and idle passes are reported to its updates_. A component needs an
 * owner before it uses these services; note_idle() alone also works without one.
 */
#include "platform/engine/component.h"

#include <cassert>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace pitlane {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
Runtime& Component::runtime() const { return owner_->runtime(); }
const std::string& Component::name() const { return owner_->name(); }

// Out of line: the passes then make one plain virtual call, with no test for these bodies.
void Component::update() { note_idle(kIdleUpdate); }
void Component::fixed_update() { note_idle(kIdleFixedUpdate); }
void Component::late_update() { note_idle(kIdleLateUpdate); }

void Component::note_idle(std::uint8_t pass) {
  // An override does not get here unless it calls the base body, so a set bit marks a pass this
  // component leaves empty.
  idle_passes_ |= pass;
  if (owner_ != nullptr) runtime().updates_.noted_idle(*this);
}

bool Component::is_active_and_enabled() const { return enabled_ && owner_->active_in_hierarchy(); }

void Component::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  runtime().updates_.mark_dirty();
  // The flag is already stored, so a component not yet awoken or under an inactive object keeps
  // the choice without a callback now.
  if (!awoken_ || destroyed_ || !owner_->active_in_hierarchy()) return;
  if (enabled_) {
    // Set before the call, so an on_enable() that disables the component again still gets its
    // on_disable().
    enable_called_ = true;
    on_enable();
    runtime().queue_start(*this);
  } else if (enable_called_) {
    enable_called_ = false;
    on_disable();
  }
}

RoutineId Component::start_routine(Routine routine) {
  if (!owner_->active_in_hierarchy() || destroyed_) {
    runtime().log().error("Coroutine couldn't be started because the game object '" + owner_->name() +
                          "' is inactive!");
    return {};
  }
  return runtime().scheduler().start(*this, std::move(routine));
}

void Component::stop_routine(RoutineId id) { runtime().scheduler().stop(id); }
void Component::stop_all_routines() { runtime().scheduler().stop_all(*this); }

void Component::invoke(std::string name, std::function<void()> fn, float delay_seconds) {
  // The negative period sets this apart from invoke_repeating(), which passes a positive one.
  runtime().scheduler().invoke(*this, std::move(name), std::move(fn), delay_seconds, -1.0);
}

void Component::invoke_repeating(std::string name, std::function<void()> fn, float first_seconds,
                                 float period_seconds) {
  assert(period_seconds > 0 && "a repeating invoke needs a positive period");
  // With asserts compiled out, a zero or negative period becomes a microsecond rather than
  // reaching the scheduler.
  runtime().scheduler().invoke(*this, std::move(name), std::move(fn), first_seconds,
                               period_seconds > 0 ? period_seconds : 1e-6);
}

void Component::cancel_invoke(std::string_view name) { runtime().scheduler().cancel_invoke(*this, name); }
void Component::cancel_invoke() { runtime().scheduler().cancel_all_invokes(*this); }
bool Component::is_invoking(std::string_view name) const {
  return owner_->runtime().scheduler().is_invoking(*this, name);
}

}  // namespace pitlane
