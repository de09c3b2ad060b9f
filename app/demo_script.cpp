/*
 * Holds a fixed script as text, one command to a line, that waits between steps and ends the run
 * with quit.
 */
#include "app/demo_script.h"

namespace pitlane::app {

// The view points into a string literal, so it stays valid for the whole run.
std::string_view demo_script() {
  return R"(# Pitlane demo: from the splash screen to the end of the first level.
wait 3.1
click ContinueButton
wait 0.5
click btn_Play
wait 0.5
ad close
click btnNext1
wait 0.5
click modeone
click btnSelectLevel(1)
wait 3.6
ad close
click btnCloseBriefing
hold Up 2.5
wait 1.1
hold Left 1
wait 1.1
hold Down 1
wait 1.1
hold Space 1
wait 1.1
click btnWeapon
wait 1.1
click TutorialOk6
wait 1.1
click TutorialOk7
wait 1.1
click TutorialOk8
wait 1.1
teleport Checkpoint
wait 0.5
teleport Checkpoint
wait 0.5
teleport Checkpoint
wait 0.5
teleport Checkpoint
wait 0.5
teleport Goal
wait 1
quit
)";
}

}  // namespace pitlane::app
