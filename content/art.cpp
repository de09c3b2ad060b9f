/*
 * Draws small pictures and builds sounds in code, on first use. A picture function passes a shader
 * to paint, which runs it for each pixel and packs the colours into RGBA bytes; sprite_of wraps
 * the result where a Sprite is wanted. The once helper keeps the finished value in a static, so
 * later calls skip the work. Shaders see only u and v, so shapes are given as fractions of the
 * picture and don't depend on its pixel size.
 */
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

// The clamp comes first because converting an out-of-range float to an integer is undefined;
// adding 0.5 rounds to nearest, so 0.5 becomes 128.
std::uint8_t byte(float c) { return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

Texture paint(int w, int h, const char* name, const Shader& shader) {
  auto picture = std::make_shared<Picture>();
  picture->width = w;
  picture->height = h;
  picture->name = name;
  picture->rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Samples at the pixel's centre, so u and v never reach 0 or 1: at width 64 the first u is
      // 0.5 / 64, about 0.008. This keeps shapes symmetric about 0.5.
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
  // Copied out before t is moved from, since the pointer can't be read afterwards.
  std::string name = t->name;
  return Sprite{std::move(t), std::move(name)};
}

// The static belongs to the template instantiation, and each lambda has its own type, so every
// call site gets its own value. Passing plain functions of one shared type would make them all
// return the first one's result. Make must not depend on arguments that change between calls, as
// it runs only once.
template <class Make>
const auto& once(Make make) {
  static const auto value = make();
  return value;
}

}  // namespace

// Not wrapped in once, which would freeze the first colour asked for.
Sprite solid(Color color) {
  return sprite_of(make_solid_texture(4, 4, byte(color.r), byte(color.g), byte(color.b), byte(color.a), "solid"));
}

Sprite coin() {
  return once([] {
    return sprite_of(paint(64, 64, "coin", [](float u, float v) {
      const float d = std::hypot(u - 0.5f, v - 0.5f);
      const float rim = d > 0.36f ? 0.75f : 1.0f;
      // With the default softness the alpha is 1 up to radius 0.45, one half at 0.46 and 0 from
      // 0.47, so the soft edge ends inside the picture.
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
      // Distance from the middle of the band: radius 0.4 plus or minus 0.08 gives a ring from 0.32
      // to 0.48.
      return Color{1, 1, 1, cover(std::fabs(d - 0.4f) - 0.08f)};
    }));
  });
}

Sprite lock() {
  return once([] {
    return sprite_of(paint(64, 64, "lock", [](float u, float v) {
      // Body: a rounded box in the lower half; shackle: a ring in the upper half.
      const bool body = u > 0.2f && u < 0.8f && v > 0.45f && v < 0.9f;
      // The shackle's circle is centred on the body's top edge, so its upper half meets the body
      // without a gap.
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
      // The band's top edge drops 1.2 for each unit away from the centre line: it starts at v =
      // 0.2 in the middle and at 0.56 where x is 0.3.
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
      // The absolute cosine peaks every 72 degrees, which makes five points. The radius runs from
      // 0.22 in the valleys to 0.44 at the tips, and the cube narrows the points.
      const float edge = 0.22f + 0.22f * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f);
      return Color{1, 1, 0.85f, cover(r - edge)};
    }));
  });
}

Sprite glint() {
  return once([] {
    return sprite_of(paint(48, 48, "glint", [](float u, float v) {
      // Two thin crossed rays that taper to points, over a small bright core.
      const float x = std::fabs(u - 0.5f) * 2;
      const float y = std::fabs(v - 0.5f) * 2;
      // Each ray's half-width and opacity both shrink with 1 - x (or 1 - y), reaching zero at the
      // border. Taking the maximum instead of a sum keeps the crossing within 1.
      const float ray = std::max(std::clamp(1 - x, 0.0f, 1.0f) * cover(y - 0.12f * (1 - x), 0.06f),
                                 std::clamp(1 - y, 0.0f, 1.0f) * cover(x - 0.12f * (1 - y), 0.06f));
      const float core = cover(std::hypot(x, y) - 0.3f, 0.2f);
      const float a = std::max(ray, core);
      return Color{1, 1, 1, a};
    }));
  });
}

Texture road() {
  return once([] {
    return paint(64, 128, "road", [](float u, float v) {
      const float grain = 0.02f * std::sin(u * 91.0f + v * 57.0f);
      Color c{0.22f + grain, 0.22f + grain, 0.24f + grain, 1};
      const bool edge = u < 0.05f || u > 0.95f;
      // Dashes cover v from 0 to 0.3 and from 0.5 to 0.8. The period divides 1 evenly, so the
      // dashes stay in step when the texture repeats.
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
      // Constant u + v gives diagonal bands; the 0.5 period makes them join up across tiles in
      // both directions.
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
      // The two speckles add up to at most 0.1 either way, so g stays within 0.75 to 0.95 and
      // never clips.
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

std::shared_ptr<AudioClip> music_loop() {
  return once([] {
    // A slow arpeggio of four notes, looped by the music player.
    auto clip = std::make_shared<AudioClip>();
    clip->name = "music";
    const float notes[] = {220.0f, 277.18f, 329.63f, 440.0f};
    // Half a second per note, so the four notes last two seconds.
    const int per_note = AudioClip::kDefaultSampleRate / 2;
    for (float hz : notes) {
      for (int i = 0; i < per_note; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(AudioClip::kDefaultSampleRate);
        // Fades in over 400 samples and out over the last 2000, so notes begin at zero and end
        // near it; without this, the joins between notes and the loop point would click.
        const float env =
            std::min(1.0f, static_cast<float>(per_note - i) / 2000.0f) * std::min(1.0f, static_cast<float>(i) / 400.0f);
        clip->samples.push_back(0.2f * env * std::sin(2.0f * 3.14159265f * hz * t));
      }
    }
    return clip;
  });
}

}  // namespace pitlane::content::art
