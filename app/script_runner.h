#pragma once
// Runs a parsed script against a runtime, stepping frames of a fixed unscaled length.
// Exit status: 0 when every command ran and every expectation held, 1 on a failed expectation
// (the reason goes to stderr as "script:LINE: expected ..., got ..."). Usage errors are caught
// when the script is parsed (exit status 2, see main.cpp).

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/script.h"

namespace pitlane {
class Runtime;
class GameObject;
}  // namespace pitlane

namespace pitlane::app {

class ScriptRunner {
 public:
  ScriptRunner(Runtime& runtime, double frame_dt, std::ostream& errors);

  // Called after every frame the runner steps (the desktop front end draws here).
  void set_frame_observer(std::function<void()> observer) { observer_ = std::move(observer); }

  int run(const Script& script);

 private:
  struct Failure {
    std::string expected;
    std::string got;
  };

  // Each command returns an empty optional-like failure: expected empty means success.
  Failure execute(const ScriptCommand& cmd, bool& stop);
  void step_frames(long count);
  void step_seconds(double seconds);
  Failure click(const std::string& target);
  Failure teleport(const std::string& target);
  Failure advert(const std::string& action);
  // Runs one frame when the scene loaded last has not started yet.
  void settle_scene();
  [[nodiscard]] bool splash_showing() const;

  Runtime& rt_;
  double frame_dt_;
  std::ostream& errors_;
  std::function<void()> observer_;
  std::size_t log_cursor_ = 0;  // the point after the last matched expect-log line
  // Scene loads counted when the last stepped frame began (its start pass ran for that scene);
  // -1 before any frame, so the first scene also gets its start pass before a command.
  int started_loads_ = -1;
};

}  // namespace pitlane::app
