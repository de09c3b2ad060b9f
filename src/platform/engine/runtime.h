#pragma once
// Runtime: everything process-wide — clock and time scale, objects and scenes, scheduler, store,
// log, input, application services, and the game's own statics. The game has one per process;
// a test makes a fresh one to stand for a fresh process. Runtime::current() is the most recently
// constructed runtime that is still alive (runtimes may end in any order).
//
// One frame (frame(unscaled_dt)), in this order:
//   0. the clocks advance (frame count, unscaled and scaled time, the scheduler's clock) by the
//      frame's length at the time scale the frame begins with, so every callback below reads
//      this frame's time and measures its waits from it; then begin-frame hooks (finished
//      downloads are handed over here);
//   1. pending start calls;
//   2. fixed steps: the accumulator gains unscaled_dt * time_scale; while it holds a step
//      (fixed_delta_time, at most max_fixed_steps_per_frame a frame): fixed_update on every
//      component, then the physics hooks (one physics step and its trigger-enter callbacks).
//      At time scale 0 no fixed step runs;
//   3. update on every active, enabled component (also at time scale 0);
//   4. scheduler: routines and invokes due by this frame's time run;
//   5. after-scheduler hooks (tweens advance by the frame's scaled length);
//   6. late_update;
//   7. render hooks (front end only);
//   8. end of frame: deferred destruction, then a requested scene load (the last request wins),
//      then end-frame hooks and input edges cleared.

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/ref.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/settings.h"
#include "platform/engine/store.h"
#include "platform/engine/time.h"
#include "platform/engine/update_list.h"

namespace pitlane {

struct RuntimeOptions {
  // Directory of prefs.sqlite3. Empty: Store::default_directory(). memory_store: no file at all.
  std::filesystem::path data_dir;
  bool memory_store = false;
  bool log_to_stderr = false;
  std::filesystem::path log_file;
  Settings settings;
  std::uint64_t seed = 1;
  // Headless runs: each frame first waits (wall time) for every download in flight, so a
  // download takes one frame of game time. Windowed play must never set it.
  bool wait_for_transfers = false;
  // Whether anyone sees the frames: a window or a browser page draws every one; a headless run
  // draws none, and work only a picture shows (where the camera goes, how a mark or the map
  // looks) is left undone. Nothing else the game does may depend on it.
  bool presents = true;
  // Whether anyone hears the game: a window or a browser page may open a sound device at any
  // moment, and a recording hears a headless run; a headless run without one is heard by
  // nobody, and work only a listener notices (how a voice is tuned from moment to moment) is
  // left undone. It holds for the runtime's whole life, as a voice's state depends on all it
  // was told before. Nothing else the game does may depend on it.
  bool heard = true;
};

enum class FramePhase { BeginFrame, Physics, AfterScheduler, Render, EndFrame };

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  static Runtime& current();
  static bool has_current();
  [[nodiscard]] const RuntimeOptions& options() const { return options_; }
  // See RuntimeOptions::presents.
  [[nodiscard]] bool presents() const { return options_.presents; }
  // See RuntimeOptions::heard.
  [[nodiscard]] bool heard() const { return options_.heard; }

  // --- frames -------------------------------------------------------------------------------
  void frame(float unscaled_dt);
  [[nodiscard]] Time& time() { return time_; }
  [[nodiscard]] const Time& time() const { return time_; }
  [[nodiscard]] float time_scale() const { return time_.time_scale; }
  // Negative and non-finite scales stop time (a NaN would otherwise poison every clock for good).
  void set_time_scale(float scale) { time_.time_scale = scale >= 0 && scale <= 1e6f ? scale : 0; }

  // --- objects ------------------------------------------------------------------------------
  // Creates an active object in the loaded scene (or under `parent`).
  GameObject& create_object(std::string name, Transform* parent = nullptr);
  // Deferred: the object (with its children) goes at the end of the frame.
  void destroy(GameObject& object);
  void destroy(Component& component);
  // At once: on_disable and on_destroy run inside the call.
  void destroy_immediate(GameObject& object);
  void destroy_immediate(Component& component);
  // Marks the root of `object` to survive scene loads.
  void dont_destroy_on_load(GameObject& object);

  // Find among active objects, in creation order.
  [[nodiscard]] GameObject* find(std::string_view name) const;
  [[nodiscard]] GameObject* find_with_tag(std::string_view tag) const;
  [[nodiscard]] std::vector<GameObject*> find_objects_with_tag(std::string_view tag) const;
  // First active object of that name, else the first inactive one (tools and scripts).
  [[nodiscard]] GameObject* find_any(std::string_view name) const;
  template <class T>
  [[nodiscard]] T* find_object_of_type(bool include_inactive = false) const;
  template <class T>
  [[nodiscard]] std::vector<T*> find_objects_of_type(bool include_inactive = false) const;
  // Every live object in creation order (inactive ones included).
  [[nodiscard]] std::vector<GameObject*> all_objects() const;
  [[nodiscard]] std::size_t object_count() const { return live_objects_; }

  // Runs `build` as a scene build: awake (and on_enable) of everything it creates is held
  // until it returns, so builders can set fields after add_component.
  void build(const std::function<void()>& build);
  [[nodiscard]] bool building() const { return build_depth_ > 0; }

  // --- scenes -------------------------------------------------------------------------------
  [[nodiscard]] SceneManager& scenes() { return scenes_; }
  void load_scene(std::string_view name) { scenes_.load_scene(name); }
  // Loads at once (the first scene, tools and tests); same steps as a deferred load.
  void load_scene_now(std::string_view name);

  // --- services -----------------------------------------------------------------------------
  [[nodiscard]] Scheduler& scheduler() { return scheduler_; }
  [[nodiscard]] Log& log() { return log_; }
  [[nodiscard]] Store& store() { return *store_; }
  [[nodiscard]] Input& input() { return input_; }
  [[nodiscard]] Application& app() { return app_; }
  [[nodiscard]] Random& random() { return random_; }
  [[nodiscard]] ObjectRegistry& registry() { return registry_; }

  // The global audio pause (the listener's pause flag).
  [[nodiscard]] bool audio_paused() const { return audio_paused_; }
  void set_audio_paused(bool paused) { audio_paused_ = paused; }

  // --- modules ------------------------------------------------------------------------------
  // A module is a package (physics, UI, HTTP, tweens, ads, ...) or a record of the game's own
  // statics, registered once per runtime in the one fixed order the program states (the
  // application for the game, the test fixture for tests); the engine itself knows none of
  // them. A module made at registration adds its frame hooks in its constructor, so the order
  // of registration is the order of hooks inside each frame phase. Made with T(Runtime&) or
  // T(); destroyed after every object, newest first.
  template <class T, class... Args>
  T& add_module(Args&&... args);
  // Registers T at this place in the order, made by the first module<T>() (a record that reads
  // the store when the game first asks for it, as the progress record does).
  template <class T>
  void add_module_on_first_use();
  // The registered module T. Asking for one that was never registered is a programmer error.
  template <class T>
  [[nodiscard]] T& module();
  template <class T>
  [[nodiscard]] bool has_module() const;
  // Names of the hooks of `phase` in the order they run (modules name their hooks).
  [[nodiscard]] std::vector<std::string> hook_names(FramePhase phase) const;

  // The module T if registered, else an instance made on first use: state of tests and tools
  // that no program registers. Game and package code asks for module<T>().
  template <class T>
  T& service();
  // The made instance of T (module or service), or null.
  template <class T>
  [[nodiscard]] T* find_service() const;

  using HookId = std::uint64_t;
  // A hook that throws is logged and removed (see callback_fault.h).
  HookId add_hook(FramePhase phase, std::function<void(float dt)> hook);
  HookId add_hook(FramePhase phase, std::string name, std::function<void(float dt)> hook);
  void remove_hook(HookId id);

  // Calls `call`, the callback `callback` of `component`. When it throws, the fault is logged
  // in one error line naming object, component and callback, the component is disabled, and
  // false is returned; the frame goes on (see callback_fault.h). Packages that call game code
  // (trigger contacts, buttons) go through here too.
  template <class Call>
  bool guarded(Component& component, std::string_view callback, Call&& call);
  // The second half of guarded(), for a caller that caught the exception itself.
  void report_fault(const Ref<Component>& component, std::string_view callback, const std::exception_ptr& error);

 private:
  friend class GameObject;
  friend class Component;

  void register_component(Component& c);
  void activate_tree(GameObject& root);  // recompute active_in_hierarchy below root
  void on_became_active(GameObject& o);
  void on_became_inactive(GameObject& o);
  void run_awake(Component& c);
  void queue_start(Component& c);
  void kill_object(GameObject& o);  // destroy_immediate without the checks
  void kill_component(Component& c);
  void run_hooks(FramePhase phase, float dt);
  double advance_clocks(float unscaled_dt);  // returns the frame's scaled length
  void run_starts();
  void run_fixed_steps(float unscaled_dt);
  void end_of_frame();
  void compact();
  void perform_load(const std::string& name);
  // Calls `call` on every started, enabled, active component, in creation order, as a scan of
  // every component would, but visiting only the ones running when the pass began. A call that
  // throws is reported as `callback` and disables its component, as guarded() does.
  template <class Call>
  void for_each_running(std::uint8_t pass, std::string_view callback, Call call) {
    updates_.for_each(components_, pass, call, [this, callback](const Ref<Component>& c, const std::exception_ptr& e) {
      report_fault(c, callback, e);
    });
  }

  struct Hook {
    HookId id;
    FramePhase phase;
    std::function<void(float)> fn;
    std::string name;
    bool removed = false;  // erased at the end of the frame, never while it may be running
  };

  RuntimeOptions options_;
  Log log_;
  ObjectRegistry registry_;
  Time time_;
  double accumulator_ = 0;
  Scheduler scheduler_{log_};
  SceneManager scenes_;
  std::unique_ptr<Store> store_;
  Input input_;
  Application app_;
  Random random_;
  bool audio_paused_ = false;

  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null once destroyed
  std::vector<Component*> components_;                // creation order; null once destroyed
  // The running components the per-frame passes visit; anything that can change the set
  // marks it dirty (destruction too: it holds the components themselves).
  UpdateList updates_;
  std::size_t live_objects_ = 0;
  std::size_t dead_entries_ = 0;
  std::vector<Ref<Component>> pending_starts_;
  std::vector<Ref<GameObject>> pending_object_destroys_;
  std::vector<Ref<Component>> pending_component_destroys_;
  std::vector<Ref<Component>> pending_awakes_;  // held during a build; refs, since the build may destroy
  int build_depth_ = 0;

  // A deque: hooks added while a hook runs must not move the one running.
  std::deque<Hook> hooks_;
  HookId next_hook_ = 1;

  template <class T>
  static std::shared_ptr<void> make_module(Runtime& runtime);

  struct ModuleEntry {
    std::shared_ptr<void> instance;  // null until made
    std::shared_ptr<void> (*make)(Runtime&) = nullptr;
    bool module = false;  // registered (else a service made on first use)
  };
  std::unordered_map<std::type_index, ModuleEntry> services_;
  std::vector<std::shared_ptr<void>> service_order_;  // destroyed in reverse creation order
};

template <class Call>
inline bool Runtime::guarded(Component& component, std::string_view callback, Call&& call) {
  const Ref<Component> alive(component);  // the callback may destroy its own component
  try {
    std::forward<Call>(call)();
    return true;
  } catch (...) {
    report_fault(alive, callback, std::current_exception());
    return false;
  }
}

template <class T>
std::shared_ptr<void> Runtime::make_module(Runtime& runtime) {
  if constexpr (std::is_constructible_v<T, Runtime&>) {
    return std::make_shared<T>(runtime);
  } else if constexpr (std::is_default_constructible_v<T>) {
    return std::make_shared<T>();
  } else {
    // Made only by add_module with its arguments; asking first is a programmer error.
    assert(false && "module not registered with this runtime");
    std::abort();
  }
}

template <class T, class... Args>
T& Runtime::add_module(Args&&... args) {
  assert(!services_.contains(std::type_index(typeid(T))) && "a module is registered once");
  std::shared_ptr<T> made;
  if constexpr (sizeof...(Args) == 0) {
    made = std::static_pointer_cast<T>(make_module<T>(*this));
  } else {
    made = std::make_shared<T>(std::forward<Args>(args)...);
  }
  services_[std::type_index(typeid(T))] = {made, nullptr, true};
  service_order_.push_back(made);
  return *made;
}

template <class T>
void Runtime::add_module_on_first_use() {
  assert(!services_.contains(std::type_index(typeid(T))) && "a module is registered once");
  services_[std::type_index(typeid(T))] = {nullptr, &make_module<T>, true};
}

template <class T>
T& Runtime::module() {
  assert(has_module<T>() && "module not registered with this runtime");
  return service<T>();
}

template <class T>
bool Runtime::has_module() const {
  auto it = services_.find(std::type_index(typeid(T)));
  return it != services_.end() && it->second.module;
}

template <class T>
T& Runtime::service() {
  ModuleEntry& entry = services_[std::type_index(typeid(T))];
  if (!entry.instance) {
    entry.instance = entry.make != nullptr ? entry.make(*this) : make_module<T>(*this);
    service_order_.push_back(entry.instance);
  }
  return *static_cast<T*>(entry.instance.get());
}

template <class T>
T* Runtime::find_service() const {
  auto it = services_.find(std::type_index(typeid(T)));
  return it == services_.end() ? nullptr : static_cast<T*>(it->second.instance.get());
}

template <class T>
T* Runtime::find_object_of_type(bool include_inactive) const {
  for (const auto& o : objects_) {
    if (!o || o->dying_ || (!include_inactive && !o->active_in_hierarchy())) continue;
    if (T* t = o->get_component<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Runtime::find_objects_of_type(bool include_inactive) const {
  std::vector<T*> out;
  for (const auto& o : objects_) {
    if (!o || o->dying_ || (!include_inactive && !o->active_in_hierarchy())) continue;
    for (T* t : o->get_components<T>()) out.push_back(t);
  }
  return out;
}

// Writes an info line to the current runtime's log (the game's Debug.Log).
void log_line(std::string_view line);

}  // namespace pitlane
