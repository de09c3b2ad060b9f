#pragma once
// Component: the base of every behaviour. The runtime calls the hooks below in the order of
// the engine contract (see runtime.h); a component overrides what it needs.
//
// Lifecycle: awake once when the component first lives on an active object (after the whole
// scene is built, during a scene build), then on_enable; start once before the first update,
// in the first frame its object is active and it is enabled; on_disable when it or its object
// stops being active; on_destroy when it goes away (only if awake ran).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace pitlane {

class GameObject;
class Transform;
class Runtime;
class Collider;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  [[nodiscard]] GameObject& game_object() const { return *owner_; }
  [[nodiscard]] Transform& transform() const;
  [[nodiscard]] Runtime& runtime() const;
  [[nodiscard]] const std::string& name() const;  // the object's name

  // A disabled component gets no update calls; its routines keep running.
  [[nodiscard]] bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  [[nodiscard]] bool is_active_and_enabled() const;
  [[nodiscard]] bool is_destroyed() const { return destroyed_; }

  // Routines (scaled time). The first step runs inside start_routine. A routine ends with its
  // object's deactivation or destruction.
  RoutineId start_routine(Routine routine);
  void stop_routine(RoutineId id);
  void stop_all_routines();

  // Delayed and repeating calls in scaled time, named so they can be cancelled. They survive
  // deactivation and end with the component.
  void invoke(std::string name, std::function<void()> fn, float delay_seconds);
  void invoke_repeating(std::string name, std::function<void()> fn, float first_seconds, float period_seconds);
  void cancel_invoke(std::string_view name);
  void cancel_invoke();
  [[nodiscard]] bool is_invoking(std::string_view name) const;

  // Hooks. An override of update, fixed_update or late_update never calls the base: the base
  // one notes that the component has nothing to do in that pass, which then passes it by.
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void start() {}
  virtual void update();
  virtual void fixed_update();
  virtual void late_update();
  virtual void on_trigger_enter(Collider& /*other*/) {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  // send_message: return true when the action was handled.
  virtual bool on_message(std::string_view /*action*/) { return false; }

 private:
  friend class GameObject;
  friend class Runtime;
  friend class Scheduler;
  friend class UpdateList;

  static constexpr std::uint8_t kIdleFixedUpdate = 1;
  static constexpr std::uint8_t kIdleUpdate = 2;
  static constexpr std::uint8_t kIdleLateUpdate = 4;

  // The base hook of `pass` ran: noted here, and told to the update list, which passes this
  // component by from then on without reading this object to find out.
  void note_idle(std::uint8_t pass);

  GameObject* owner_ = nullptr;
  std::uint8_t idle_passes_ = 0;  // the passes whose hook this component does not override
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool enable_called_ = false;  // on_enable ran and on_disable has not
  bool destroyed_ = false;      // on_destroy ran or is about to; the object no longer offers it
  bool destroy_pending_ = false;
  std::size_t list_index_ = 0;  // position in the runtime's component list
  // Slots of routines and invokes this component owns (some may have ended already).
  std::vector<std::uint32_t> routine_slots_;
  std::vector<std::uint32_t> invoke_slots_;
};

}  // namespace pitlane
