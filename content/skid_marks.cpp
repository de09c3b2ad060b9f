#include "content/skid_marks.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "content/skid_ring.h"
#include "content/tyre_slip.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace pitlane {

namespace {

// While only fading, the mesh is written again this often: a mark fades over many seconds,
// so steps of this size never show.
constexpr float kFadeRefreshSeconds = 0.25f;

struct MarkLook {
  int row;
  Color color;  // alpha: the opacity of a fresh mark at full slide
  // Above the wheel's contact: the generated road and its kerbs and verges lie a few
  // centimetres over the floor the wheels drive on; the marks lie a hair over what is drawn.
  float lift;
};

MarkLook look_of(Surface s) {
  switch (s) {
    case Surface::Asphalt:
      return {0, {0.04f, 0.04f, 0.045f, 0.72f}, 0.045f};
    case Surface::Kerb:
      return {0, {0.04f, 0.04f, 0.045f, 0.72f}, 0.065f};
    case Surface::Verge:
      return {1, {0.2f, 0.17f, 0.13f, 0.6f}, 0.03f};
    case Surface::Grass:
      return {2, {0.17f, 0.22f, 0.08f, 0.65f}, 0.015f};
    case Surface::Dirt:
      return {3, {0.2f, 0.13f, 0.07f, 0.6f}, 0.015f};
    case Surface::Sand:
      return {4, {0.48f, 0.36f, 0.22f, 0.55f}, 0.015f};
    case Surface::Snow:
      return {5, {0.42f, 0.47f, 0.6f, 0.6f}, 0.015f};
  }
  return {0, {0.04f, 0.04f, 0.045f, 0.72f}, 0.045f};
}

// One row per look, opacity rising along each row: the mesh picks both by texture coordinate.
Texture mark_texture() {
  static const Texture texture = [] {
    constexpr int kRowTexels = 4;  // a few texels per row, so coarse mipmaps keep them apart
    auto p = std::make_shared<Picture>();
    p->width = SkidRing::kRampTexels;
    p->height = SkidRing::kLooks * kRowTexels;
    p->name = "skid marks";
    p->rgba.resize(static_cast<std::size_t>(p->width) * static_cast<std::size_t>(p->height) * 4);
    constexpr Surface kSurfaces[] = {Surface::Asphalt, Surface::Verge, Surface::Grass,
                                     Surface::Dirt,    Surface::Sand,  Surface::Snow};
    for (const Surface s : kSurfaces) {
      const MarkLook look = look_of(s);
      for (int y = look.row * kRowTexels; y < (look.row + 1) * kRowTexels; ++y) {
        for (int x = 0; x < p->width; ++x) {
          const float opacity = static_cast<float>(x) / static_cast<float>(p->width - 1);
          std::uint8_t* px = &p->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p->width) +
                                       static_cast<std::size_t>(x)) *
                                      4];
          px[0] = static_cast<std::uint8_t>(look.color.r * 255.0f + 0.5f);
          px[1] = static_cast<std::uint8_t>(look.color.g * 255.0f + 0.5f);
          px[2] = static_cast<std::uint8_t>(look.color.b * 255.0f + 0.5f);
          px[3] = static_cast<std::uint8_t>(look.color.a * opacity * 255.0f + 0.5f);
        }
      }
    }
    return Texture(std::move(p));
  }();
  return texture;
}

}  // namespace

SkidMarks::SkidMarks() = default;
SkidMarks::~SkidMarks() = default;

bool SkidMarks::marking(int wheel) const { return wheel >= 0 && wheel < CarController::kWheelCount && marking_[wheel]; }

const Renderer* SkidMarks::renderer() const { return marks_ ? marks_->get_component<Renderer>() : nullptr; }

void SkidMarks::make_marks() {
  ring_ = std::make_unique<SkidRing>(capacity, CarController::kWheelCount, lifetime, fade_seconds);
  mesh_ = std::make_shared<Mesh>();
  GameObject& o = runtime().create_object("SkidMarks");
  auto& r = o.add_component<Renderer>();
  r.mesh = MeshKind::Custom;
  r.custom_mesh = mesh_;
  r.material.main_texture = mark_texture();
  // Just under opaque: the marks are blended over the ground after everything solid is drawn,
  // and never write depth, so they cannot fight the ground for it.
  r.material.color = {1, 1, 1, 0.99f};
  r.cast_shadows = false;
  r.set_enabled(false);
  marks_ = o;
}

void SkidMarks::update() {
  if (!car) {
    if (auto* own = game_object().get_component<CarController>()) car = *own;
  }
  CarController* c = car.get();
  const float dt = runtime().time().delta_time;
  if (c == nullptr || !c->is_ready() || !(dt > 0)) return;
  const Rigidbody* body = body_.get();
  if (body == nullptr || body->is_destroyed() || &body->game_object() != &c->game_object()) {
    Rigidbody* found = c->game_object().get_component<Rigidbody>();
    body_ = found;
    body = found;
  }
  if (body == nullptr) return;
  // Once made, the marks only show in a picture: a run nobody sees leaves them as they are. The
  // first slide still makes them, as in any run.
  if (ring_ && !runtime().presents()) return;

  const TyreSlip slip = tyre_slip(*c, *body);
  bool laid = false;
  for (int i = 0; i < CarController::kWheelCount; ++i) {
    const float s = slip.wheel[i];
    const CarController::WheelContact contact = c->wheel_contact(i);
    const bool sliding = contact.on_ground && s >= (marking_[i] ? slide_off : slide_on);
    if (sliding) {
      if (!ring_) make_marks();
      const MarkLook look = look_of(c->wheel_surface(i));
      const float strength = std::clamp((s - slide_off) / std::max(slide_full - slide_off, 1e-3f), 0.35f, 1.0f);
      ring_->extend(i, contact.point + contact.normal * look.lift, contact.normal, c->wheel_width * 0.5f, strength,
                    look.row);
      laid = true;
    } else if (marking_[i] && ring_) {
      ring_->end(i);
    }
    marking_[i] = sliding;
  }
  if (!ring_) return;
  const int live_before = ring_->live();
  ring_->advance(dt);
  since_written_ += dt;
  if (!laid && live_before == ring_->live() && since_written_ < kFadeRefreshSeconds) return;
  if (!laid && live_before == 0) return;
  ring_->write(*mesh_);
  since_written_ = 0;
  if (marks_) {
    if (auto* r = marks_->get_component<Renderer>()) r->set_enabled(ring_->live() > 0);
  }
}

void SkidMarks::on_destroy() {
  if (marks_) runtime().destroy(*marks_);
}

}  // namespace pitlane
