#pragma once
// SceneManager: scenes by name, each built by a builder function (content/ registers them).
// load_scene only records the request; the runtime performs it at the end of the frame (the
// last request of a frame wins). Loading destroys every object of the old scene except the
// persistent ones, then runs the builder; awake runs when the build ends, start next frame.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pitlane {

class Runtime;

using SceneBuilder = std::function<void(Runtime&)>;

class SceneManager {
 public:
  void register_scene(std::string name, SceneBuilder builder);
  [[nodiscard]] bool has_scene(std::string_view name) const;

  // Requests a load at the end of the current frame.
  void load_scene(std::string_view name) { requested_ = std::string(name); }
  [[nodiscard]] const std::optional<std::string>& requested() const { return requested_; }

  [[nodiscard]] const std::string& active_scene() const { return active_; }
  [[nodiscard]] int load_count() const { return load_count_; }

 private:
  friend class Runtime;
  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::optional<std::string> requested_;
  std::string active_;
  int load_count_ = 0;
};

}  // namespace pitlane
