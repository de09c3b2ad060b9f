#pragma once
// GameObject: a named, tagged node of a scene that owns a Transform and its components.
// Objects are created by Runtime::create_object and owned by the runtime (for their scene);
// hold a Ref<GameObject> to keep a reference across frames.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace pitlane {

class Runtime;

// Whether a message must find a component that handles it (a missing handler is logged as an
// error) or may go unanswered.
enum class Receiver { required, optional };  // NOLINT(readability-identifier-naming): reads as the design writes it

class GameObject final : public Object {
 public:
  GameObject(Runtime& runtime, std::string name);
  ~GameObject() override;

  [[nodiscard]] Runtime& runtime() const { return *runtime_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  [[nodiscard]] const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  [[nodiscard]] bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  [[nodiscard]] int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }

  [[nodiscard]] Transform& transform() { return transform_; }
  [[nodiscard]] const Transform& transform() const { return transform_; }

  // Activation. An object is active in the hierarchy when it and all its parents are active.
  // Deactivation calls on_disable and stops the routines of its components at once.
  [[nodiscard]] bool active_self() const { return active_self_; }
  [[nodiscard]] bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  // Adds a component. On an active object outside a scene build, awake and on_enable run
  // inside this call; start runs at the next frame's start phase.
  template <class T, class... Args>
  T& add_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach_component(std::move(owned));
    return ref;
  }

  template <class T>
  [[nodiscard]] T* get_component() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->is_destroyed()) return t;
    }
    return nullptr;
  }
  template <class T>
  [[nodiscard]] std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->is_destroyed()) out.push_back(t);
    }
    return out;
  }
  // Depth-first, this object first. include_inactive also searches inactive children.
  template <class T>
  [[nodiscard]] T* get_component_in_children(bool include_inactive = false) const;
  template <class T>
  [[nodiscard]] std::vector<T*> get_components_in_children(bool include_inactive = false) const;
  template <class T>
  [[nodiscard]] T* get_component_in_parent() const;

  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Offers `action` to every component; returns whether one handled it. With a required
  // receiver, a message nobody handles writes "SendMessage <action> has no receiver!" as an error.
  bool send_message(std::string_view action, Receiver receiver = Receiver::required);

  // True once destroy() was asked for; the object goes away at the end of the frame.
  [[nodiscard]] bool is_destroy_pending() const { return destroy_pending_; }
  [[nodiscard]] bool is_persistent() const;

 private:
  friend class Runtime;
  friend class Transform;
  void attach_component(std::unique_ptr<Component> component);
  void on_parent_changed();

  Runtime* runtime_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // set by the runtime when the object joins the world
  bool destroy_pending_ = false;
  bool persistent_ = false;     // marked to survive scene loads (roots only)
  bool dying_ = false;          // being destroyed right now; callbacks may not destroy it again
  std::size_t list_index_ = 0;  // position in the runtime's object list
};

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
  if (include_inactive || active_in_hierarchy_) {
    if (T* t = get_component<T>()) return t;
  }
  for (Transform* c : transform_.children()) {
    if (T* t = c->game_object().get_component_in_children<T>(include_inactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const {
  std::vector<T*> out;
  if (include_inactive || active_in_hierarchy_) out = get_components<T>();
  for (Transform* c : transform_.children()) {
    auto more = c->game_object().get_components_in_children<T>(include_inactive);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

template <class T>
T* GameObject::get_component_in_parent() const {
  for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
    if (T* c = t->game_object().get_component<T>()) return c;
  }
  return nullptr;
}

}  // namespace pitlane
