/*
 * Checks that a renderer's material takes a texture offset by name for its main texture alone, and
 * that cameras are ordered and chosen by depth, tag and whether they are active. Each test builds
 * its own world, and the camera queries take that world's runtime.
 */
#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "platform/render/camera.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

TEST(RendererTest, OnlyTheMainTexturesOffsetCanBeSetByName) {
  World world;
  auto& road = world->create_object("Road").add_component<Renderer>();
  auto& other = world->create_object("Road2").add_component<Renderer>();
  EXPECT_TRUE(road.material.set_texture_offset("_MainTex", {-0.5f, -1.0f}));
  EXPECT_EQ(road.material.main_texture_offset, (Vec2{-0.5f, -1.0f}));
  EXPECT_EQ(road.material.texture_offset("_MainTex"), (Vec2{-0.5f, -1.0f}));
  EXPECT_EQ(other.material.main_texture_offset, (Vec2{0, 0})) << "each renderer owns its material";
  // Another texture name is refused with false, and the offset set earlier stays as it was.
  EXPECT_FALSE(road.material.set_texture_offset("_BumpMap", {3, 3}));
  EXPECT_EQ(road.material.main_texture_offset, (Vec2{-0.5f, -1.0f}));
}

TEST(CameraTest, CamerasDrawByDepthAndTheMainCameraIsFoundByTag) {
  World world;
  auto& minimap = world->create_object("MinimapCamera").add_component<Camera>();
  minimap.depth = 5;
  auto& main = world->create_object("Main Camera").add_component<Camera>();
  main.game_object().set_tag("MainCamera");
  main.depth = -1;
  auto& off = world->create_object("Off").add_component<Camera>();
  off.set_enabled(false);
  // Ascending depth puts -1 before 5, and the disabled camera is left out.
  const auto order = Camera::in_draw_order(world.rt());
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], &main);
  EXPECT_EQ(order[1], &minimap);
  EXPECT_EQ(Camera::main(world.rt()), &main);
  // With no tagged camera left, depth decides: -2 now comes before -1.
  main.game_object().set_tag("Untagged");
  minimap.depth = -2;
  EXPECT_EQ(Camera::main(world.rt()), &minimap) << "untagged: the first camera drawn";
  main.game_object().set_active(false);
  minimap.set_enabled(false);
  EXPECT_EQ(Camera::main(world.rt()), nullptr);
}

}  // namespace
}  // namespace pitlane
