#pragma once
// Probe: a component that notes every engine call it receives in a shared journal, so a test
// can check the order of calls across objects ("A.awake", "B.start", "A.update", ...).
//
// Declare the Journal before the World: objects still alive when the runtime ends get their
// on_destroy then, and write into it.
//
//   Journal journal;
//   World world;
//   auto& probe = world->create_object("A").add_component<Probe>(journal);
//   world.frame();
//   EXPECT_THAT(lifecycle(journal), ElementsAre("A.awake", "A.on_enable", "A.start"));

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace pitlane::testing {

using Journal = std::vector<std::string>;

class Probe : public Component {
 public:
  explicit Probe(Journal& journal, std::string label = {}) : journal_(&journal), label_(std::move(label)) {}

  // Per-frame calls are counted always and noted only when this is set (they flood the journal).
  bool note_frames = false;
  int awakes = 0, enables = 0, starts = 0, updates = 0, fixed_updates = 0, late_updates = 0;
  int disables = 0, destroys = 0;
  // Optional extra work, run inside the call of the same name after it is noted.
  std::function<void(Probe&)> on_awake, on_start, on_update, on_late_update, on_destroyed;

  void awake() override {
    ++awakes;
    note("awake");
    if (on_awake) on_awake(*this);
  }
  void on_enable() override {
    ++enables;
    note("on_enable");
  }
  void start() override {
    ++starts;
    note("start");
    if (on_start) on_start(*this);
  }
  void update() override {
    ++updates;
    if (note_frames) note("update");
    if (on_update) on_update(*this);
  }
  void fixed_update() override {
    ++fixed_updates;
    if (note_frames) note("fixed_update");
  }
  void late_update() override {
    ++late_updates;
    if (note_frames) note("late_update");
    if (on_late_update) on_late_update(*this);
  }
  void on_disable() override {
    ++disables;
    note("on_disable");
  }
  void on_destroy() override {
    ++destroys;
    note("on_destroy");
    if (on_destroyed) on_destroyed(*this);
  }

  void note(std::string_view what) { journal_->push_back(label() + "." + std::string(what)); }
  [[nodiscard]] std::string label() const { return label_.empty() ? name() : label_; }

 private:
  Journal* journal_;
  std::string label_;
};

// The probe on the active object called `name`; throws (failing the test) when there is none.
inline Probe& probe_of(Runtime& rt, std::string_view name) {
  GameObject* o = rt.find(name);
  Probe* p = o != nullptr ? o->get_component<Probe>() : nullptr;
  if (p == nullptr) throw std::logic_error("no probe on an active object named " + std::string(name));
  return *p;
}

// The journal without fixed steps, whose number depends on how frames fall against them.
inline Journal without_fixed(const Journal& journal) {
  Journal out;
  for (const auto& line : journal) {
    if (!line.ends_with(".fixed_update")) out.push_back(line);
  }
  return out;
}

// The journal without per-frame lines (update, fixed_update, late_update).
inline Journal lifecycle(const Journal& journal) {
  Journal out;
  for (const auto& line : journal) {
    const bool per_frame =
        line.ends_with(".update") || line.ends_with(".fixed_update") || line.ends_with(".late_update");
    if (!per_frame) out.push_back(line);
  }
  return out;
}

// Position of the first line equal to `line`, or the journal's size when it is absent.
inline std::size_t position(const Journal& journal, std::string_view line) {
  return static_cast<std::size_t>(std::find(journal.begin(), journal.end(), line) - journal.begin());
}

}  // namespace pitlane::testing
