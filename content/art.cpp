#include "content/art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace pitlane::content::art {

namespace {

using Shader = std::function<Color(float u, float v)>;  // u, v in 0..1, v = 0 at the top row

std::uint8_t byte(float c) { return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

Texture paint(int w, int h, const char* name, const Shader& shader) {
  auto picture = std::make_shared<Picture>();
  picture->width = w;
  picture->height = h;
  picture->name = name;
  picture->rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Color c = shader((static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                             (static_cast<float>(y) + 0.5f) / static_cast<float>(h));
      std::uint8_t* p =
          &picture->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      p[0] = byte(c.r);
      p[1] = byte(c.g);
      p[2] = byte(c.b);
      p[3] = byte(c.a);
    }
  }
  return picture;
}

// Anti-aliased coverage of a shape given its signed distance in pixels-ish units.
float cover(float distance, float softness = 0.02f) { return std::clamp(0.5f - distance / softness, 0.0f, 1.0f); }

Sprite sprite_of(Texture t) {
  std::string name = t->name;
  return Sprite{std::move(t), std::move(name)};
}

template <class Make>
const auto& once(Make make) {
  static const auto value = make();
  return value;
}

}  // namespace

Sprite solid(Color color) {
  return sprite_of(make_solid_texture(4, 4, byte(color.r), byte(color.g), byte(color.b), byte(color.a), "solid"));
}

Sprite coin() {
  return once([] {
    return sprite_of(paint(64, 64, "coin", [](float u, float v) {
      const float d = std::hypot(u - 0.5f, v - 0.5f);
      const float rim = d > 0.36f ? 0.75f : 1.0f;
      return Color{1.0f * rim, 0.8f * rim, 0.15f * rim, cover(d - 0.46f)};
    }));
  });
}

Sprite disc() {
  return once([] {
    return sprite_of(paint(128, 128, "disc", [](float u, float v) {
      const float d = std::hypot(u - 0.5f, v - 0.5f);
      return Color{1, 1, 1, cover(d - 0.48f)};
    }));
  });
}

Sprite ring() {
  return once([] {
    return sprite_of(paint(128, 128, "ring", [](float u, float v) {
      const float d = std::hypot(u - 0.5f, v - 0.5f);
      return Color{1, 1, 1, cover(std::fabs(d - 0.4f) - 0.08f)};
    }));
  });
}

Sprite lock() {
  return once([] {
    return sprite_of(paint(64, 64, "lock", [](float u, float v) {
      // Body: a rounded box in the lower half; shackle: a ring in the upper half.
      const bool body = u > 0.2f && u < 0.8f && v > 0.45f && v < 0.9f;
      const float ring = std::fabs(std::hypot(u - 0.5f, v - 0.45f) - 0.2f);
      const bool shackle = v < 0.45f && ring < 0.05f;
      const bool keyhole =
          std::hypot(u - 0.5f, v - 0.62f) < 0.06f || (std::fabs(u - 0.5f) < 0.025f && v > 0.62f && v < 0.78f);
      if (body && !keyhole) return Color{0.85f, 0.65f, 0.2f, 1};
      if (shackle) return Color{0.75f, 0.75f, 0.8f, 1};
      return Color{0, 0, 0, 0};
    }));
  });
}

Sprite arrow() {
  return once([] {
    return sprite_of(paint(64, 64, "arrow", [](float u, float v) {
      const float x = std::fabs(u - 0.5f);
      const float band = v - (0.2f + x * 1.2f);
      const bool on = band > 0 && band < 0.25f;
      return on ? Color{1, 0.85f, 0.1f, 1} : Color{0, 0, 0, 0};
    }));
  });
}

Sprite star() {
  return once([] {
    return sprite_of(paint(64, 64, "star", [](float u, float v) {
      const float dx = u - 0.5f;
      const float dy = v - 0.5f;
      const float a = std::atan2(dy, dx);
      const float r = std::hypot(dx, dy);
      const float edge = 0.22f + 0.22f * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f);
      return Color{1, 1, 0.85f, cover(r - edge)};
    }));
  });
}

Texture road() {
  return once([] {
    return paint(64, 128, "road", [](float u, float v) {
      const float grain = 0.02f * std::sin(u * 91.0f + v * 57.0f);
      Color c{0.22f + grain, 0.22f + grain, 0.24f + grain, 1};
      const bool edge = u < 0.05f || u > 0.95f;
      const bool dash = std::fabs(u - 0.5f) < 0.025f && std::fmod(v, 0.5f) < 0.3f;
      if (edge || dash) c = Color{0.95f, 0.95f, 0.9f, 1};
      return c;
    });
  });
}

Texture grass() {
  return once([] {
    return paint(64, 64, "grass", [](float u, float v) {
      const float n = 0.04f * std::sin(u * 37.0f) * std::cos(v * 29.0f);
      return Color{0.25f + n, 0.55f + n, 0.2f + n, 1};
    });
  });
}

Texture stripes() {
  return once([] {
    return paint(64, 64, "stripes", [](float u, float v) {
      const bool dark = std::fmod(u + v, 0.5f) < 0.25f;
      return dark ? Color{0.1f, 0.1f, 0.1f, 1} : Color{1, 0.75f, 0.05f, 1};
    });
  });
}

Texture kerb() {
  return once([] {
    return paint(16, 64, "kerb", [](float, float v) {
      return std::fmod(v, 0.5f) < 0.25f ? Color{0.85f, 0.1f, 0.1f, 1} : Color{0.95f, 0.95f, 0.95f, 1};
    });
  });
}

Texture ground() {
  return once([] {
    return paint(64, 64, "ground", [](float u, float v) {
      // Two scales of speckle so a repeated tile does not read as a grid from the car.
      const float n = 0.06f * std::sin(u * 41.0f + std::cos(v * 23.0f) * 3.0f) * std::cos(v * 37.0f) +
                      0.04f * std::sin(u * 157.0f) * std::sin(v * 149.0f);
      const float g = 0.85f + n;
      return Color{g, g, g, 1};
    });
  });
}

std::shared_ptr<AudioClip> click_sound() {
  return once([] { return AudioClip::tone("click", 880.0f, 0.06f, 0.4f); });
}

std::shared_ptr<AudioClip> coin_sound() {
  return once([] { return AudioClip::tone("coin", 1320.0f, 0.12f, 0.35f); });
}

std::shared_ptr<AudioClip> engine_hum() {
  return once([] { return AudioClip::tone("engine", 70.0f, 2.0f, 0.25f); });
}

namespace {

// A loop of `seconds` whose every partial fits a whole number of cycles, so it repeats without a
// click: `partials` are {frequency, amplitude} pairs, frequencies multiples of 1 / seconds.
std::shared_ptr<AudioClip> loop_of(const char* name, float seconds,
                                   const std::vector<std::pair<float, float>>& partials, float pulse_hz,
                                   float pulse_depth) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  const auto n = static_cast<std::size_t>(std::lround(seconds * static_cast<float>(clip->sample_rate)));
  clip->samples.resize(n);
  constexpr double kTwoPi = 6.283185307179586;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / clip->sample_rate;
    double v = 0;
    for (const auto& [hz, amp] : partials) v += amp * std::sin(kTwoPi * hz * t);
    // The firing of the cylinders: a throb at pulse_hz.
    v *= 1.0 - pulse_depth * (0.5 + 0.5 * std::sin(kTwoPi * pulse_hz * t));
    clip->samples[i] = static_cast<float>(std::clamp(v, -1.0, 1.0));
  }
  return clip;
}

}  // namespace

std::shared_ptr<AudioClip> engine_note() {
  return once([] {
    // 40 Hz with its harmonics falling off like a saw's, over half a second (20 whole cycles).
    return loop_of("engine", 0.5f, {{40, 0.32f}, {80, 0.2f}, {120, 0.14f}, {160, 0.08f}, {240, 0.05f}, {320, 0.03f}},
                   20, 0.35f);
  });
}

std::shared_ptr<AudioClip> tyre_squeal() {
  return once([] { return loop_of("squeal", 0.5f, {{1200, 0.18f}, {1370, 0.14f}, {2410, 0.05f}}, 14, 0.5f); });
}

namespace {

// Noise through a one-pole low-pass whose cut-off falls over the clip, under an envelope that
// rises in `attack` seconds and decays with time constant `decay`; plus a sine thump of `thump_hz`.
std::shared_ptr<AudioClip> noise_hit(const char* name, float seconds, float attack, float decay, float bright,
                                     float thump_hz, float thump, unsigned seed) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  const auto n = static_cast<std::size_t>(std::lround(seconds * static_cast<float>(clip->sample_rate)));
  clip->samples.resize(n);
  unsigned state = seed;
  double low = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / clip->sample_rate;
    state = state * 1664525u + 1013904223u;
    const double white = static_cast<double>((state >> 9) & 0x7FFFu) / 16383.5 - 1.0;
    const double k = bright * std::exp(-t / (seconds * 0.6)) + 0.01;
    low += (white - low) * std::min(k, 1.0);
    const double env = (t < attack ? t / attack : 1.0) * std::exp(-t / decay);
    const double v = env * (0.8 * low + thump * std::sin(6.283185307179586 * thump_hz * t * (1.0 - 0.3 * t / seconds)));
    clip->samples[i] = static_cast<float>(std::clamp(v, -1.0, 1.0));
  }
  return clip;
}

}  // namespace

std::shared_ptr<AudioClip> checkpoint_chime() {
  return once([] {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "chime";
    const auto a = AudioClip::tone("a", 880.0f, 0.12f, 0.35f);
    const auto b = AudioClip::tone("b", 1318.5f, 0.22f, 0.35f);
    clip->samples = a->samples;
    clip->samples.insert(clip->samples.end(), b->samples.begin(), b->samples.end());
    return clip;
  });
}

std::shared_ptr<AudioClip> countdown_tick() {
  return once([] { return AudioClip::tone("tick", 1760.0f, 0.07f, 0.3f); });
}

std::shared_ptr<AudioClip> countdown_end() {
  return once([] { return AudioClip::tone("time up", 330.0f, 0.6f, 0.35f); });
}

std::shared_ptr<AudioClip> impact_thud() {
  return once([] { return noise_hit("thud", 0.35f, 0.003f, 0.09f, 0.35f, 70.0f, 0.6f, 7u); });
}

std::shared_ptr<AudioClip> explosion_boom() {
  return once([] { return noise_hit("boom", 2.2f, 0.01f, 0.7f, 0.5f, 45.0f, 0.5f, 11u); });
}

std::shared_ptr<AudioClip> music_loop() {
  return once([] {
    // A slow arpeggio of four notes, looped by the music player.
    auto clip = std::make_shared<AudioClip>();
    clip->name = "music";
    const float notes[] = {220.0f, 277.18f, 329.63f, 440.0f};
    const int per_note = AudioClip::kDefaultSampleRate / 2;
    for (float hz : notes) {
      for (int i = 0; i < per_note; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(AudioClip::kDefaultSampleRate);
        const float env =
            std::min(1.0f, static_cast<float>(per_note - i) / 2000.0f) * std::min(1.0f, static_cast<float>(i) / 400.0f);
        clip->samples.push_back(0.2f * env * std::sin(2.0f * 3.14159265f * hz * t));
      }
    }
    return clip;
  });
}

}  // namespace pitlane::content::art
