#pragma once
// AutoType: a typewriter. typeText empties a label and types a message into it one character
// at a time: each character, then one frame, then letterPause seconds of game time. A second
// call does not stop a typing still under way; both keep appending to their labels.
// Characters are whole UTF-8 sequences, so a label never shows half a letter.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace pitlane {

class Text;

class AutoType : public Component {
 public:
  float letterPause = 0.2f;
  std::string message;

  void typeText(Text& txt, std::string messg);

 private:
  Routine TypeText(Ref<Text> txt, std::string text);
};

}  // namespace pitlane
