/*
 * Plays a sound when the watched label's text changes to a whole number from kWarnFrom down to
 * zero; other text is silent.
 */
#include "content/countdown_beeper.h"

#include <charconv>

#include "platform/audio/audio_source.h"
#include "platform/ui/text.h"

namespace pitlane {

void CountdownBeeper::update() {
  const Text* label = timer.get();
  if (label == nullptr || label->text == heard_) return;
  heard_ = label->text;
  int seconds = 0;
  const char* first = heard_.data();
  const char* last = first + heard_.size();
  auto [end_of_number, error] = std::from_chars(first, last, seconds);
  // Text such as 1:05 parses only up to the colon, so it is ignored.
  if (error != std::errc() || end_of_number != last) return;
  if (seconds == 0) {
    if (end) end->play();
  } else if (seconds > 0 && seconds <= kWarnFrom) {
    if (tick) tick->play();
  }
}

}  // namespace pitlane
