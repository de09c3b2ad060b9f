#include "content/coin_sparkle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "content/art.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pitlane {

namespace {

// A glint flashes for this share of the coin's beat and is dark for the rest. The glints of a
// coin take turns through the beat, so one of them is nearly always lit.
constexpr float kFlashShare = 0.45f;
constexpr float kShortestBeat = 1.1f;  // seconds
constexpr float kBeatSpread = 0.5f;    // seconds on top, by seed
constexpr float kTurnJitter = 0.1f;    // of the beat: the turns are not quite even

std::uint32_t mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// A draw in [0, 1) that depends only on its three inputs.
float draw(unsigned seed, std::uint32_t a, std::uint32_t b) {
  const std::uint32_t h = mix(mix(mix(seed) ^ (a * 0x9e3779b9U)) ^ (b * 0x85ebca6bU));
  return static_cast<float>(h >> 8) / static_cast<float>(1U << 24);
}

}  // namespace

CoinSparkle::Glint CoinSparkle::glint_at(unsigned seed, int index, int count, double t, float size) {
  const auto i = static_cast<std::uint32_t>(index);
  const double beat = kShortestBeat + kBeatSpread * draw(seed, 0, 0);
  // The coin's own phase keeps coins of different seeds (a shower of them) from flashing as one.
  const double turn =
      draw(seed, 0, 5) + static_cast<double>(index) / std::max(count, 1) + kTurnJitter * draw(seed, i, 1);
  const double s = std::max(t, 0.0) + turn * beat;
  const double cycle = std::floor(s / beat);
  const auto u = static_cast<float>((s - cycle * beat) / beat);
  // Each flash of a glint has its own place and size; the cycle's number picks them.
  const auto c = static_cast<std::uint32_t>(static_cast<std::uint64_t>(cycle) & 0xffffffffU);
  const std::uint32_t key = c * 4U + 2U;
  const float peak = size * (0.7f + 0.3f * draw(seed, i, key));
  const float angle = 2.0f * std::numbers::pi_v<float> * draw(seed, i, key + 1);
  const float reach = (0.25f + 0.75f * std::sqrt(draw(seed, i, key + 2))) * std::max(0.0f, 1.0f - peak);
  Glint g;
  g.offset = {std::cos(angle) * reach, std::sin(angle) * reach};
  if (u < kFlashShare) {
    const float w = std::sin(std::numbers::pi_v<float> * u / kFlashShare);
    g.size = peak * w;
    // Bright for most of the flash: a pale glint over a gold coin needs it to show.
    g.alpha = std::min(1.0f, 1.5f * w);
  }
  return g;
}

void CoinSparkle::start() {
  if (each_child) return;
  Runtime& rt = runtime();
  for (int i = 0; i < glints; ++i) {
    GameObject& o = rt.create_object("Glint", &transform());
    auto& rect = o.add_component<RectTransform>();
    rect.anchor_min = rect.anchor_max = {0.5f, 0.5f};
    rect.size = {0, 0};
    auto& image = o.add_component<Image>();
    image.sprite = content::art::glint();
    image.raycast_target = false;
    image.set_enabled(false);
    objects_.emplace_back(o);
  }
  place();
}

void CoinSparkle::update() {
  const Time& time = runtime().time();
  clock_ += unscaled_time ? time.unscaled_delta_time : time.delta_time;
  if (each_child) {
    sparkle_children();
  } else {
    place();
  }
}

void CoinSparkle::place() {
  const auto* own = game_object().get_component<RectTransform>();
  if (own == nullptr) return;
  const Rect coin = own->screen_rect();
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o == nullptr) continue;
    const Glint g = glint_at(seed, static_cast<int>(i), static_cast<int>(objects_.size()), clock_, size);
    auto* image = o->get_component<Image>();
    auto* rect = o->get_component<RectTransform>();
    if (image == nullptr || rect == nullptr) continue;
    image->set_enabled(g.alpha > 0.01f);
    if (!image->enabled()) continue;
    image->color = {1, 1, 1, g.alpha};
    rect->size = {coin.width * g.size, coin.height * g.size};
    rect->offset = {coin.width * 0.5f * g.offset.x, coin.height * 0.5f * g.offset.y};
  }
}

void CoinSparkle::sparkle_children() {
  for (Transform* child : transform().children()) {
    GameObject& coin = child->game_object();
    if (coin.get_component<Image>() == nullptr || coin.get_component<CoinSparkle>() != nullptr) continue;
    auto& sparkle = coin.add_component<CoinSparkle>();
    sparkle.glints = 1;
    sparkle.seed = seed * 31U + ++given_;
    sparkle.unscaled_time = unscaled_time;
    sparkle.size = size;
  }
}

}  // namespace pitlane
