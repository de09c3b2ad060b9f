#pragma once
// The game's sound effects, made in code like its pictures: the continuous voices as patches
// for a SynthSource, the one-shots as clips rendered once per process.

#include <memory>

#include "platform/audio/synth.h"

namespace pitlane {
class AudioClip;
class GameObject;
}  // namespace pitlane

namespace pitlane::content::sounds {

// An engine note: a fundamental with falling overtones and exhaust puffs of noise. The game
// sets its frequency from the revs and its gain from the throttle.
synth::Patch engine();
// Tyres scrubbing: a high, wavering tone in hiss. The game sets its gain from the slip.
synth::Patch squeal();

std::shared_ptr<AudioClip> impact();            // a thud with a metallic rattle
std::shared_ptr<AudioClip> checkpoint_chime();  // two rising bell notes
std::shared_ptr<AudioClip> finish_chime();      // a rising three-note arpeggio
std::shared_ptr<AudioClip> countdown_tick();    // a short high beep, each of the last seconds
std::shared_ptr<AudioClip> countdown_end();     // a long low tone when time is up
std::shared_ptr<AudioClip> explosion();         // a boom with a long rumbling tail

// Puts an explosion sound on `object` that goes off when the object appears.
void add_explosion(GameObject& object);

}  // namespace pitlane::content::sounds
