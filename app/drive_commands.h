#pragma once
// The script commands that drive the player's car through its own controls and check it:
//   expect-car FIELD OP VALUE   FIELD speed (km/h), x, y, z or upright (1 or 0); OP < or >
//   control NAME S              holds on-screen control NAME (gas, brake, left, right,
//                               handbrake) with a finger for S seconds
//   wheel DEGREES S             holds the steering wheel turned by DEGREES (positive right)
//   stick X Y S                 holds the joystick at X, Y (each -1..1)
//   tilt DEGREES S              tilts the device by DEGREES (positive right) for the gyro style
// The fingers go through the input layer's touches, as a touch screen's would.

#include <functional>
#include <optional>
#include <string>

#include "app/script.h"
#include "platform/ui/rect_transform.h"

namespace pitlane {
class Runtime;
}

namespace pitlane::app {

// The argument shape of a driving verb (words, no text rest); false for other verbs.
bool drive_verb_shape(const std::string& verb, int& words);
// Reads and checks the arguments into cmd.numbers; returns why they are wrong, or "".
std::string check_drive_arguments(ScriptCommand& cmd);

struct DriveResult {
  std::string expected;  // empty: success
  std::string got;
};

// Where an active on-screen control (gas, brake, left, right, handbrake, Wheel, StickBase) is,
// in screen pixels (origin bottom-left), as the fingers of the commands above reach it; nullopt
// while none by that name shows. A browser's test puts real touches there.
std::optional<Rect> on_screen_control(Runtime& rt, const std::string& name);

// Runs one driving command; `step_seconds` and `step_frames` run frames as the runner does.
DriveResult run_drive_command(Runtime& rt, const ScriptCommand& cmd, const std::function<void(double)>& step_seconds,
                              const std::function<void(long)>& step_frames);

}  // namespace pitlane::app
