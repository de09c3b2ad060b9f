#pragma once
// Runs a parsed script against a runtime, stepping frames of a fixed unscaled length.
// Exit status: 0 when every command ran and every expectation held, 1 on a failed expectation
// (the reason goes to stderr as "script:LINE: expected ..., got ..."). Usage errors are caught
// when the script is parsed (exit status 2, see main.cpp).

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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

  // Runs the whole script at once.
  int run(const Script& script);

  // The same, a frame at a time, for a host that must hand control back between frames (the
  // browser's animation frames): begin() takes the script (kept by reference until it ends),
  // each advance() runs the commands that take no time up to the next frame the script needs
  // and steps that one frame. (The driving commands, which step the car through their own
  // frames, still run theirs within one call.) advance() returns nothing while the script goes
  // on, then its exit status (and the same status on every later call).
  void begin(const Script& script);
  std::optional<int> advance();
  // The script line of the command in progress (its frames may still be running); 0 before the
  // first command and once the script has ended. Lets a host see where a stepped script stands.
  [[nodiscard]] int line() const;

 private:
  struct Failure {
    std::string expected;
    std::string got;
  };

  // Each command returns an empty optional-like failure: expected empty means success.
  Failure execute(const ScriptCommand& cmd, bool& stop);
  void step_frame();
  void step_frames(long count);
  void step_seconds(double seconds);
  [[nodiscard]] long frames_for(double seconds) const;
  // Schedules frames for the current command; the keys in `then_release` are let go once they
  // have run, followed by `frames_after` more frames.
  void schedule(long frames, std::vector<int> then_release = {}, long frames_after = 0);
  void end_of_frames();
  Failure click(const std::string& target);
  Failure teleport(const std::string& target);
  Failure advert(const std::string& action);
  [[nodiscard]] bool splash_showing() const;

  Runtime& rt_;
  double frame_dt_;
  std::ostream& errors_;
  std::function<void()> observer_;
  std::size_t log_cursor_ = 0;  // the point after the last matched expect-log line
  // Scene loads counted when the last stepped frame began (its start pass ran for that scene);
  // -1 before any frame, so the first scene also gets its start pass before a command.
  int started_loads_ = -1;

  // Where a running script stands.
  const Script* script_ = nullptr;
  std::size_t next_ = 0;      // the next command to execute
  long frames_left_ = 0;      // frames the current command still needs
  std::vector<int> release_;  // the keys the current command lets go after its frames
  long frames_after_ = 0;     // frames after that release
  bool watching_video_ = false;
  bool stop_ = false;
  std::optional<int> status_;
};

}  // namespace pitlane::app
