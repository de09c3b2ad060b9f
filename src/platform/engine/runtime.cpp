#include "platform/engine/runtime.h"

#include "platform/engine/callback_fault.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <system_error>

namespace pitlane {

namespace {
// Every live runtime, oldest first; the newest is current. A stack rather than a "previous"
// link, so a runtime that ends out of order leaves no dangling current runtime behind.
std::vector<Runtime*>& live_runtimes() {
  static std::vector<Runtime*> runtimes;
  return runtimes;
}

std::unique_ptr<Store> open_store(const RuntimeOptions& o, Log& log) {
  if (o.memory_store) return std::make_unique<Store>(std::filesystem::path{}, log);
  const std::filesystem::path dir = o.data_dir.empty() ? Store::default_directory() : o.data_dir;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) log.error("store: cannot create " + dir.string() + ": " + ec.message());
  return std::make_unique<Store>(dir / Store::kFileName, log);
}
}  // namespace

Runtime& Runtime::current() {
  assert(!live_runtimes().empty() && "no runtime exists");
  return *live_runtimes().back();
}

bool Runtime::has_current() { return !live_runtimes().empty(); }

void log_line(std::string_view line) { Runtime::current().log().info(line); }

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)), app_(options_.settings, log_), random_(options_.seed) {
  live_runtimes().push_back(this);
  log_.set_echo_to_stderr(options_.log_to_stderr);
  if (!options_.log_file.empty()) (void)log_.open_file(options_.log_file);
  // An infinite step would mean no physics at all, a tiny one eight steps every frame.
  const double step = options_.settings.get_number("physics.fixed_step",
                                                   options_.settings.has("physics.fixed_step") ? std::nan("") : 0.02);
  const bool usable = std::isfinite(step) && step >= 0.001 && step <= 1;
  if (!usable) log_.warning("settings: physics.fixed_step must be 0.001 to 1 seconds; using 0.02");
  time_.fixed_delta_time = usable ? static_cast<float>(step) : 0.02f;
  store_ = open_store(options_, log_);
}

Runtime::~Runtime() {
  // Objects first, so their on_destroy still sees every service; then the services, newest
  // first; the store saves pending writes as it closes (a normal exit).
  // NOLINTNEXTLINE(modernize-loop-convert): on_destroy may create objects, growing the list
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i] && objects_[i]->transform().parent() == nullptr) kill_object(*objects_[i]);
  }
  // NOLINTNEXTLINE(modernize-loop-convert): on_destroy may create objects, growing the list
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i]) kill_object(*objects_[i]);
  }
  objects_.clear();
  hooks_.clear();
  while (!service_order_.empty()) service_order_.pop_back();
  services_.clear();
  store_.reset();
  auto& live = live_runtimes();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// --- objects --------------------------------------------------------------------------------

GameObject& Runtime::create_object(std::string name, Transform* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& o = *owned;
  registry_.attach(o);
  o.list_index_ = objects_.size();
  objects_.push_back(std::move(owned));
  ++live_objects_;
  if (parent != nullptr) {
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
    o.active_in_hierarchy_ = parent->game_object().active_in_hierarchy();
  } else {
    o.active_in_hierarchy_ = true;
  }
  return o;
}

void Runtime::register_component(Component& c) {
  c.list_index_ = components_.size();
  components_.push_back(&c);
  if (!c.owner_->active_in_hierarchy()) return;
  if (building()) {
    pending_awakes_.emplace_back(c);
  } else {
    run_awake(c);
  }
}

void Runtime::run_awake(Component& c) {
  if (c.awoken_ || c.destroyed_) return;
  const Ref<Component> alive(c);
  c.awoken_ = true;
  c.awake();
  if (!alive || c.destroyed_) return;
  if (c.enabled_ && c.owner_->active_in_hierarchy() && !c.enable_called_) {
    c.enable_called_ = true;
    c.on_enable();
    if (!alive || c.destroyed_) return;
  }
  queue_start(c);
}

void Runtime::queue_start(Component& c) {
  if (c.started_ || c.start_queued_ || !c.enabled_ || c.destroyed_ || !c.owner_->active_in_hierarchy()) return;
  c.start_queued_ = true;
  pending_starts_.emplace_back(c);
}

void Runtime::activate_tree(GameObject& o) {
  const Transform* parent = o.transform().parent();
  const bool now = o.active_self_ && (parent == nullptr || parent->game_object().active_in_hierarchy_);
  if (now == o.active_in_hierarchy_ || o.dying_) return;
  o.active_in_hierarchy_ = now;
  updates_.mark_dirty();
  if (now) {
    on_became_active(o);
  } else {
    on_became_inactive(o);
  }
  // Children may be re-parented by callbacks; walk a copy.
  const std::vector<Transform*> children = o.transform().children();
  for (Transform* child : children) activate_tree(child->game_object());
}

void Runtime::on_became_active(GameObject& o) {
  // NOLINTNEXTLINE(modernize-loop-convert): callbacks may add components to the object
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.destroyed_) continue;
    if (!c.awoken_) {
      if (building()) {
        pending_awakes_.emplace_back(c);
      } else {
        run_awake(c);
      }
      continue;
    }
    if (c.enabled_ && !c.enable_called_) {
      c.enable_called_ = true;
      c.on_enable();
    }
    queue_start(c);
  }
}

void Runtime::on_became_inactive(GameObject& o) {
  // NOLINTNEXTLINE(modernize-loop-convert): callbacks may add components to the object
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.enable_called_) {
      c.enable_called_ = false;
      c.on_disable();
    }
    scheduler_.stop_all(c);
  }
}

void Runtime::build(const std::function<void()>& build_fn) {
  ++build_depth_;
  build_fn();
  if (--build_depth_ > 0) return;
  // Awake everything the build made, in creation order; awakes may create more.
  while (!pending_awakes_.empty()) {
    std::vector<Ref<Component>> batch;
    batch.swap(pending_awakes_);
    for (auto& r : batch) {
      if (r && r->owner_->active_in_hierarchy()) run_awake(*r);
    }
  }
}

void Runtime::destroy(GameObject& object) {
  if (object.destroy_pending_ || object.dying_) return;
  object.destroy_pending_ = true;
  pending_object_destroys_.emplace_back(object);
}

void Runtime::destroy(Component& component) {
  if (component.destroy_pending_ || component.destroyed_) return;
  component.destroy_pending_ = true;
  pending_component_destroys_.emplace_back(component);
}

void Runtime::destroy_immediate(GameObject& object) { kill_object(object); }
void Runtime::destroy_immediate(Component& component) { kill_component(component); }

void Runtime::kill_object(GameObject& root) {
  if (root.dying_) return;
  std::vector<GameObject*> tree;
  tree.push_back(&root);
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (Transform* child : tree[i]->transform().children()) {
      if (!child->game_object().dying_) tree.push_back(&child->game_object());
    }
  }
  for (GameObject* o : tree) {
    o->dying_ = true;
    o->destroy_pending_ = true;
  }
  for (GameObject* o : tree) {
    // NOLINTNEXTLINE(modernize-loop-convert): on_disable may add components to the object
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enable_called_) {
        c.enable_called_ = false;
        c.on_disable();
      }
    }
  }
  for (GameObject* o : tree) {
    // NOLINTNEXTLINE(modernize-loop-convert): on_destroy may add components to the object
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.destroyed_) continue;
      c.destroyed_ = true;
      if (c.awoken_) c.on_destroy();
    }
  }
  for (GameObject* o : tree) {
    for (auto& c : o->components_) {
      scheduler_.stop_all(*c);
      scheduler_.cancel_all_invokes(*c);
      updates_.left(*c);
      if (c->list_index_ < components_.size() && components_[c->list_index_] == c.get()) {
        components_[c->list_index_] = nullptr;
        ++dead_entries_;
      }
    }
  }
  if (Transform* parent = root.transform_.parent_; parent != nullptr) {
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &root.transform_), siblings.end());
    root.transform_.parent_ = nullptr;
    root.transform_.changed();
  }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* o = *it;
    registry_.detach(*o);
    const std::size_t idx = o->list_index_;
    assert(idx < objects_.size() && objects_[idx].get() == o);
    objects_[idx].reset();
    --live_objects_;
    ++dead_entries_;
  }
}

void Runtime::kill_component(Component& c) {
  if (c.destroyed_) return;
  GameObject& o = *c.owner_;
  if (c.enable_called_) {
    c.enable_called_ = false;
    c.on_disable();
  }
  if (c.destroyed_) return;
  c.destroyed_ = true;
  if (c.awoken_) c.on_destroy();
  scheduler_.stop_all(c);
  scheduler_.cancel_all_invokes(c);
  updates_.left(c);
  if (c.list_index_ < components_.size() && components_[c.list_index_] == &c) {
    components_[c.list_index_] = nullptr;
    ++dead_entries_;
  }
  auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != o.components_.end()) o.components_.erase(it);
}

void Runtime::dont_destroy_on_load(GameObject& object) { object.transform().root().game_object().persistent_ = true; }

GameObject* Runtime::find(std::string_view name) const {
  for (const auto& o : objects_) {
    if (o && !o->dying_ && o->active_in_hierarchy() && o->name() == name) return o.get();
  }
  return nullptr;
}

GameObject* Runtime::find_any(std::string_view name) const {
  if (GameObject* active = find(name)) return active;
  for (const auto& o : objects_) {
    if (o && !o->dying_ && o->name() == name) return o.get();
  }
  return nullptr;
}

GameObject* Runtime::find_with_tag(std::string_view tag) const {
  for (const auto& o : objects_) {
    if (o && !o->dying_ && o->active_in_hierarchy() && o->tag() == tag) return o.get();
  }
  return nullptr;
}

std::vector<GameObject*> Runtime::find_objects_with_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_) {
    if (o && !o->dying_ && o->active_in_hierarchy() && o->tag() == tag) out.push_back(o.get());
  }
  return out;
}

std::vector<GameObject*> Runtime::all_objects() const {
  std::vector<GameObject*> out;
  out.reserve(live_objects_);
  for (const auto& o : objects_) {
    if (o && !o->dying_) out.push_back(o.get());
  }
  return out;
}

// --- scenes ---------------------------------------------------------------------------------

void Runtime::load_scene_now(std::string_view name) {
  scenes_.requested_.reset();
  perform_load(std::string(name));
}

void Runtime::perform_load(const std::string& name) {
  auto it = scenes_.builders_.find(name);
  if (it == scenes_.builders_.end()) {
    log_.error("Scene '" + name + "' couldn't be loaded: it is not a known scene");
    return;
  }
  std::vector<GameObject*> roots;
  for (const auto& o : objects_) {
    if (o && !o->dying_ && o->transform().parent() == nullptr && !o->persistent_) roots.push_back(o.get());
  }
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs) {
    if (r) kill_object(*r);
  }
  scenes_.active_ = name;
  ++scenes_.load_count_;
  const SceneBuilder builder = it->second;  // a builder may register scenes
  build([&] { builder(*this); });
}

// --- frames ---------------------------------------------------------------------------------

Runtime::HookId Runtime::add_hook(FramePhase phase, std::function<void(float)> hook) {
  return add_hook(phase, {}, std::move(hook));
}

Runtime::HookId Runtime::add_hook(FramePhase phase, std::string name, std::function<void(float)> hook) {
  const HookId id = next_hook_++;
  hooks_.push_back({id, phase, std::move(hook), std::move(name)});
  return id;
}

std::vector<std::string> Runtime::hook_names(FramePhase phase) const {
  std::vector<std::string> names;
  for (const Hook& h : hooks_) {
    if (h.phase == phase && !h.removed && h.fn) names.push_back(h.name.empty() ? "(unnamed)" : h.name);
  }
  return names;
}

void Runtime::remove_hook(HookId id) {
  for (auto& h : hooks_) {
    if (h.id == id) h.removed = true;  // the hook may be the one running now
  }
}

void Runtime::report_fault(const Ref<Component>& component, std::string_view callback,
                           const std::exception_ptr& error) {
  if (!component) {
    log_.error("a component destroyed in its own " + std::string(callback) + " threw: " + exception_message(error));
    return;
  }
  log_.error(fault_line(*component, callback, error) + "the component is disabled");
  try {
    component->set_enabled(false);
  } catch (...) {
    log_.error(fault_line(*component, "on_disable", std::current_exception()) + "the component stays disabled");
  }
}

namespace {
const char* phase_name(FramePhase phase) {
  switch (phase) {
    case FramePhase::BeginFrame:
      return "begin-frame";
    case FramePhase::Physics:
      return "physics";
    case FramePhase::AfterScheduler:
      return "after-scheduler";
    case FramePhase::Render:
      return "render";
    case FramePhase::EndFrame:
      return "end-frame";
  }
  return "unknown";
}
}  // namespace

void Runtime::run_hooks(FramePhase phase, float dt) {
  // Called in place, not copied: a copy of a hook with a large capture would allocate every
  // frame. Hooks added during the walk wait for the next one (a deque keeps `h` in place).
  const std::size_t n = hooks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Hook& h = hooks_[i];
    if (h.phase != phase || h.removed || !h.fn) continue;
    try {
      h.fn(dt);
    } catch (...) {
      h.removed = true;
      log_.error(std::string("a ") + phase_name(phase) + " hook" + (h.name.empty() ? "" : " (" + h.name + ")") +
                 " threw: " + exception_message(std::current_exception()) + "; the hook is removed");
    }
  }
}

void Runtime::frame(float unscaled_dt) {
  // A negative, NaN or infinite frame (a broken clock) counts as empty: an infinite one would
  // turn the fixed-step accumulator into NaN and stop physics for good.
  if (!(unscaled_dt >= 0) || !std::isfinite(unscaled_dt)) unscaled_dt = 0;
  const double scaled = advance_clocks(unscaled_dt);
  run_hooks(FramePhase::BeginFrame, unscaled_dt);

  // 1. start
  run_starts();

  // 2. fixed steps
  run_fixed_steps(unscaled_dt);
  time_.delta_time = static_cast<float>(scaled);

  // 3. update
  for_each_running(Component::kIdleUpdate, "update", [](Component& c) { c.update(); });

  // 4. scheduler: due routines and invokes, at the time this frame began with
  scheduler_.run_due();

  // 5. tweens and other after-scheduler work
  run_hooks(FramePhase::AfterScheduler, static_cast<float>(scaled));

  // 6. late update
  for_each_running(Component::kIdleLateUpdate, "late_update", [](Component& c) { c.late_update(); });

  // 7. rendering
  run_hooks(FramePhase::Render, unscaled_dt);

  // 8. end of frame
  end_of_frame();
  run_hooks(FramePhase::EndFrame, unscaled_dt);
  store_->end_frame();  // last: every write of this frame, hooks included, in one commit
  input_.end_frame();
  std::erase_if(hooks_, [](const Hook& h) { return h.removed || !h.fn; });
}

double Runtime::advance_clocks(float unscaled_dt) {
  // Every clock moves before the first callback of the frame, at the time scale the frame
  // begins with: a wait started anywhere in the frame (start, fixed update, trigger, update)
  // is then measured from this frame's time, as one started by a click between frames is
  // measured from the last frame's. A scale set during the frame counts from the next one.
  ++time_.frame_count;
  time_.unscaled_delta_time = unscaled_dt;
  time_.unscaled_time += unscaled_dt;
  const double scaled = static_cast<double>(unscaled_dt) * time_.time_scale;
  time_.delta_time = static_cast<float>(scaled);
  scheduler_.begin_frame(scaled);
  time_.time = scheduler_.now();
  return scaled;
}

void Runtime::run_starts() {
  for (int round = 0; round < 16 && !pending_starts_.empty(); ++round) {
    std::vector<Ref<Component>> batch;
    batch.swap(pending_starts_);
    for (auto& r : batch) {
      Component* c = r.get();
      if (c == nullptr) continue;
      c->start_queued_ = false;
      if (c->started_ || c->destroyed_ || !c->awoken_ || !c->enabled_ || !c->owner_->active_in_hierarchy()) continue;
      c->started_ = true;
      updates_.joined(*c);
      guarded(*c, "start", [c] { c->start(); });
    }
  }
}

void Runtime::run_fixed_steps(float unscaled_dt) {
  // The accumulator gains at the scale that stands after the start calls, so a scene whose
  // start sets the time scale (the loading bar after a stopped level) steps in its first frame.
  const double fdt = time_.fixed_delta_time;
  accumulator_ += static_cast<double>(unscaled_dt) * time_.time_scale;
  int steps = 0;
  while (accumulator_ + 1e-9 >= fdt && steps < time_.max_fixed_steps_per_frame) {
    time_.in_fixed_step = true;
    time_.delta_time = time_.fixed_delta_time;
    for_each_running(Component::kIdleFixedUpdate, "fixed_update", [](Component& c) { c.fixed_update(); });
    run_hooks(FramePhase::Physics, time_.fixed_delta_time);
    ++time_.fixed_step_count;
    accumulator_ -= fdt;
    ++steps;
  }
  if (steps == time_.max_fixed_steps_per_frame && accumulator_ >= fdt) {
    accumulator_ = std::fmod(accumulator_, fdt);  // drop the backlog rather than spiral
  }
  time_.in_fixed_step = false;
}

void Runtime::end_of_frame() {
  for (int round = 0; round < 16; ++round) {
    if (pending_component_destroys_.empty() && pending_object_destroys_.empty()) break;
    std::vector<Ref<Component>> components;
    components.swap(pending_component_destroys_);
    for (auto& r : components) {
      if (r) kill_component(*r);
    }
    std::vector<Ref<GameObject>> objects;
    objects.swap(pending_object_destroys_);
    for (auto& r : objects) {
      if (r) kill_object(*r);
    }
  }
  if (scenes_.requested_) {
    const std::string name = *scenes_.requested_;
    scenes_.requested_.reset();
    perform_load(name);
  }
  if (dead_entries_ > 64 && dead_entries_ * 2 > objects_.size() + components_.size()) compact();
}

void Runtime::compact() {
  std::size_t w = 0;
  for (std::size_t r = 0; r < objects_.size(); ++r) {
    if (!objects_[r]) continue;
    if (w != r) objects_[w] = std::move(objects_[r]);
    objects_[w]->list_index_ = w;
    ++w;
  }
  objects_.resize(w);
  w = 0;
  // NOLINTNEXTLINE(modernize-loop-convert): compacts in place: reads at r, writes at w
  for (std::size_t r = 0; r < components_.size(); ++r) {
    if (components_[r] == nullptr) continue;
    components_[w] = components_[r];
    components_[w]->list_index_ = w;
    ++w;
  }
  components_.resize(w);
  dead_entries_ = 0;
  updates_.mark_dirty();  // the indices moved
}

}  // namespace pitlane
