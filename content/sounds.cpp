/*
 * Builds each sound from a handful of numbers. The continuous voices return a fresh patch by
 * value, which the caller may alter; the one-shots list partials, made by small helpers, and
 * render them into a clip. A wrapper keeps that clip in a static, so the first call pays for the
 * rendering and later calls share the same object.
 */
#include "content/sounds.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/game_object.h"

namespace pitlane::content::sounds {

namespace {

// The static belongs to the instantiation, and every lambda has a type of its own, so each sound
// gets its own clip. Two callers passing the same type, such as plain function pointers of one
// signature, would share whichever clip was made first.
template <class Make>
std::shared_ptr<AudioClip> once(Make make) {
  static const std::shared_ptr<AudioClip> clip = make();
  return clip;
}

synth::Partial tone(float hz, float amplitude, float seconds, float start = 0.0f, float end_hz = 0.0f) {
  synth::Partial p;
  p.hz = hz;
  p.end_hz = end_hz;
  p.amplitude = amplitude;
  p.start_seconds = start;
  p.envelope.length_seconds = seconds;
  return p;
}

synth::Partial hiss(float cutoff_hz, float amplitude, float seconds, float attack = 0.002f) {
  synth::Partial p;
  p.noise = true;
  p.cutoff_hz = cutoff_hz;
  p.amplitude = amplitude;
  p.envelope.attack_seconds = attack;
  p.envelope.length_seconds = seconds;
  return p;
}

// A bell-like note: a fundamental with a bright, faster-fading partial above it.
void bell(std::vector<synth::Partial>& out, float hz, float start, float seconds, float amplitude) {
  out.push_back(tone(hz, amplitude, seconds, start));
  // For 880 Hz, amplitude 0.35 and 0.5 s this adds 2428.8 Hz at 0.105 for 0.2 s.
  out.push_back(tone(hz * 2.76f, amplitude * 0.3f, seconds * 0.4f, start));
}

}  // namespace

synth::Patch engine() {
  synth::Patch p;
  p.harmonics = {1.0f, 0.55f, 0.35f, 0.2f, 0.12f, 0.06f};
  p.noise = 0.25f;
  p.noise_cutoff_hz = 900.0f;
  p.noise_pulse = 0.8f;
  p.glide_seconds = 0.04f;
  return p;
}

synth::Patch squeal() {
  synth::Patch p;
  p.frequency = 1000.0f;
  p.harmonics = {1.0f, 0.3f, 0.12f, 0, 0, 0};
  p.noise = 0.45f;
  p.noise_cutoff_hz = 5000.0f;
  p.vibrato_hz = 7.0f;
  p.vibrato_depth = 0.03f;
  p.glide_seconds = 0.06f;
  return p;
}

std::shared_ptr<AudioClip> impact() {
  return once([] {
    return synth::one_shot(
        "impact",
        {tone(90.0f, 0.8f, 0.35f, 0.0f, 45.0f), hiss(1800.0f, 0.6f, 0.25f), tone(620.0f, 0.15f, 0.18f, 0.01f, 540.0f)},
        11);
  });
}

std::shared_ptr<AudioClip> checkpoint_chime() {
  return once([] {
    std::vector<synth::Partial> p;
    bell(p, 880.0f, 0.0f, 0.5f, 0.35f);
    bell(p, 1318.5f, 0.1f, 0.7f, 0.35f);
    return synth::one_shot("checkpoint", p);
  });
}

std::shared_ptr<AudioClip> finish_chime() {
  return once([] {
    std::vector<synth::Partial> p;
    bell(p, 659.3f, 0.0f, 0.8f, 0.3f);
    bell(p, 830.6f, 0.12f, 0.8f, 0.3f);
    // Starts while the two notes before it still sound, and ends last, at 0.24 + 1.2 = 1.44 s.
    bell(p, 987.8f, 0.24f, 1.2f, 0.35f);
    return synth::one_shot("finish", p);
  });
}

std::shared_ptr<AudioClip> countdown_tick() {
  return once([] { return synth::one_shot("tick", {tone(1568.0f, 0.3f, 0.12f)}); });
}

std::shared_ptr<AudioClip> countdown_end() {
  return once([] {
    return synth::one_shot("time_up", {tone(392.0f, 0.35f, 0.9f), tone(784.0f, 0.12f, 0.6f), tone(196.0f, 0.2f, 0.9f)});
  });
}

std::shared_ptr<AudioClip> explosion() {
  return once([] {
    // The duller hiss makes the tail: its 2.6 s outlast the bright one's 0.6 s and the tone's 1.8
    // s.
    return synth::one_shot(
        "explosion", {hiss(3500.0f, 0.9f, 0.6f), hiss(400.0f, 0.9f, 2.6f, 0.01f), tone(55.0f, 0.6f, 1.8f, 0.0f, 28.0f)},
        23);
  });
}

// Every call adds another source, but all of them play the one shared clip.
void add_explosion(GameObject& object) {
  auto& source = object.add_component<AudioSource>();
  source.clip = explosion();
  source.volume = 0.9f;
  source.play_on_awake = true;
}

}  // namespace pitlane::content::sounds
