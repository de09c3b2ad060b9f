#include "content/car_body.h"

#include "content/world_kit.h"
#include "platform/engine/game_object.h"
#include "platform/physics/box_collider.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"

namespace pitlane::content {

namespace {

constexpr Color kTrim{0.12f, 0.12f, 0.13f, 1};
constexpr Color kHeadlamp{1, 0.97f, 0.85f, 1};
constexpr Color kTaillamp{0.9f, 0.08f, 0.06f, 1};

}  // namespace

void dress_car(GameObject& car, int model) {
  const auto* box = car.get_component<BoxCollider>();
  const auto* paint = car.get_component<Renderer>();
  if (box == nullptr || paint == nullptr) return;
  const Vec3 s = box->size;
  const Color body = paint->material.color;
  Transform* t = &car.transform();
  const float top = s.y * 0.5f;
  const float front = s.z * 0.5f;

  // Roof over the glass cabin, in the body's colour.
  const float cabin_len = model == 2 ? s.z * 0.32f : s.z * 0.45f;
  const float cabin_z = model == 2 ? 0.25f : -0.3f;
  make_shape(t, "Roof", {0, top + s.y * 0.78f, cabin_z}, {s.x * 0.8f, 0.08f, cabin_len * 0.92f},
             plain(MeshKind::Box, body));
  // Bumpers and lamps front and back.
  make_shape(t, "BumperFront", {0, -top + 0.18f, front + 0.06f}, {s.x * 1.02f, 0.22f, 0.14f},
             plain(MeshKind::Box, kTrim));
  make_shape(t, "BumperRear", {0, -top + 0.18f, -front - 0.06f}, {s.x * 1.02f, 0.22f, 0.14f},
             plain(MeshKind::Box, kTrim));
  for (float side : {-1.0f, 1.0f}) {
    make_shape(t, "Headlamp", {side * s.x * 0.34f, top * 0.35f, front + 0.02f}, {s.x * 0.22f, 0.14f, 0.06f},
               plain(MeshKind::Box, kHeadlamp));
    make_shape(t, "Taillamp", {side * s.x * 0.36f, top * 0.35f, -front - 0.02f}, {s.x * 0.2f, 0.12f, 0.06f},
               plain(MeshKind::Box, kTaillamp));
  }
  make_shape(t, "Grille", {0, top * 0.2f, front + 0.03f}, {s.x * 0.35f, 0.18f, 0.05f}, plain(MeshKind::Box, kTrim));

  switch (model) {
    case 1:  // the Sprinter: low with a rear wing
      make_shape(t, "Wing", {0, top + 0.45f, -front + 0.25f}, {s.x * 0.95f, 0.06f, 0.45f}, plain(MeshKind::Box, kTrim));
      for (float side : {-1.0f, 1.0f}) {
        make_shape(t, "WingPost", {side * s.x * 0.3f, top + 0.22f, -front + 0.3f}, {0.06f, 0.4f, 0.2f},
                   plain(MeshKind::Box, kTrim));
      }
      break;
    case 2:  // the Bruiser: a pickup with its bed behind the cab and a roll bar
      make_shape(t, "Bed", {0, top + 0.02f, -s.z * 0.25f}, {s.x * 0.9f, 0.06f, s.z * 0.42f},
                 plain(MeshKind::Box, kTrim));
      make_shape(t, "RollBar", {0, top + 0.55f, -0.4f}, {s.x * 0.85f, 0.1f, 0.1f}, plain(MeshKind::Box, kTrim));
      break;
    case 3:  // the Phantom: a wedge with tail fins and a stripe
      make_shape(t, "Stripe", {0, top + 0.005f, 0.9f}, {0.35f, 0.02f, s.z * 0.5f},
                 plain(MeshKind::Box, {0.9f, 0.75f, 0.2f, 1}));
      for (float side : {-1.0f, 1.0f}) {
        make_shape(t, "Fin", {side * s.x * 0.42f, top + 0.25f, -front + 0.35f}, {0.06f, 0.5f, 0.6f},
                   plain(MeshKind::Box, body));
      }
      break;
    default:  // the Rookie: a plain hatchback with a roof rack
      make_shape(t, "RoofRack", {0, top + s.y * 0.9f, cabin_z}, {s.x * 0.7f, 0.05f, cabin_len * 0.7f},
                 plain(MeshKind::Box, kTrim));
      break;
  }

  // Headlights: a lamp a little ahead of the car lights the road in front of it.
  GameObject& beam = make_point(t, "Headlight", {0, 0.6f, front + 5});
  auto& light = beam.add_component<Light>();
  light.color = {1, 0.95f, 0.8f, 1};
  light.intensity = 1.8f;
  light.range = 16;
  light.set_enabled(false);
}

}  // namespace pitlane::content
