/*
 * Holds an object's side of activation, component ownership and messaging. A changed flag or
 * parent goes to the runtime's activate_tree(), while a new component is tied to its owner and
 * registry before the runtime registers it.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/runtime.h"

namespace pitlane {

GameObject::GameObject(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::set_active(bool active) {
  if (active == active_self_) return;
  active_self_ = active;
  runtime_->activate_tree(*this);
}

void GameObject::attach_component(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  runtime_->registry().attach(c);
  components_.push_back(std::move(component));
  // Registration comes last because awake and on_enable may run inside it, and they may use the
  // owner, the registry slot or a lookup in components_.
  runtime_->register_component(c);
}

void GameObject::on_parent_changed() { runtime_->activate_tree(*this); }

bool GameObject::send_message(std::string_view action, Receiver receiver) {
  bool handled = false;
  // Handlers may add components; walk by index and only over the ones present now.
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n && i < components_.size(); ++i) {
    // Read anew on each pass, since a handler that adds a component can reallocate the vector.
    // Later components are still offered an action already handled.
    Component* c = components_[i].get();
    if (c != nullptr && !c->is_destroyed() && c->on_message(action)) handled = true;
  }
  if (!handled && receiver == Receiver::required) {
    runtime_->log().error("SendMessage " + std::string(action) + " has no receiver!");
  }
  return handled;
}

bool GameObject::is_persistent() const {
  const Transform* t = &transform_;
  while (t->parent() != nullptr) t = t->parent();
  return t->game_object().persistent_;
}

}  // namespace pitlane
