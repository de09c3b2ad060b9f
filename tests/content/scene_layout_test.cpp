// Every scene's layout as a player sees it: nothing of the game lies under the banner's strip
// at the top of the screen (it would hide a coin balance or a button), and no two buttons that
// show together cover each other. Hidden panels are checked too: they are laid out once and
// shown later.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "flow/scene_names.h"
#include "platform/ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

bool overlap(const Rect& a, const Rect& b) {
  // Touching edges are fine; a sliver of a tenth of a unit is rounding, not overlap.
  constexpr float kSlack = 0.1f;
  return a.x + kSlack < b.x_max() && b.x + kSlack < a.x_max() && a.y + kSlack < b.y_max() && b.y + kSlack < a.y_max();
}

bool covers_screen(const Rect& r) {
  return r.x <= 0 && r.y <= 0 && r.x_max() >= Canvas::kReferenceWidth && r.y_max() >= Canvas::kReferenceHeight;
}

const Canvas* root_canvas(GameObject& o) {
  const Canvas* found = nullptr;
  for (Transform* t = &o.transform(); t != nullptr; t = t->parent()) {
    if (const auto* c = t->game_object().get_component<Canvas>()) found = c;
  }
  return found;
}

// What shows on screen: a picture, a label, a button. Empty layers and full-screen backdrops
// are not elements a banner can hide.
bool is_element(const GameObject& o) {
  if (o.get_component<Button>() != nullptr || o.get_component<RawImage>() != nullptr) return true;
  if (const auto* t = o.get_component<Text>(); t != nullptr && t->enabled()) return true;
  if (const auto* i = o.get_component<Image>(); i != nullptr && i->enabled()) {
    return i->sprite || i->color.a > 0.01f;
  }
  return false;
}

// Buttons are compared within the panel that holds them: different panels show at different
// times (the pause panel over the in-level buttons is the point of a pause panel).
const GameObject* holder(GameObject& button) {
  for (Transform* t = button.transform().parent(); t != nullptr; t = t->parent()) {
    const GameObject& o = t->game_object();
    if (o.get_component<Canvas>() != nullptr) return &o;
    if (o.get_component<Image>() != nullptr && o.get_component<Button>() == nullptr) return &o;
  }
  return nullptr;
}

struct SceneCase {
  const char* scene;
};

class SceneLayout : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneLayout, NothingUnderTheBannerAndNoButtonsOverlap) {
  World world;
  content::register_scenes(world.rt());
  world->app().set_url_opener([](const std::string&) {});
  world.load(GetParam().scene);
  world.run_frames(2);

  // The banner the menus show, laid out by the advert package itself.
  AdsManager& ads = AdsManager::instance();
  ads.initialize();
  ads.show_banner(BannerPosition::Top, BannerType::Standard);
  ASSERT_TRUE(ads.banner_visible());
  GameObject* strip = world->find("AdBannerStrip");
  ASSERT_NE(strip, nullptr);
  const Canvas* banner_canvas = root_canvas(*strip);
  ASSERT_NE(banner_canvas, nullptr);
  const Rect banner = strip->get_component<RectTransform>()->screen_rect();
  ASSERT_GT(banner.width * banner.height, 0.0f);

  struct Placed {
    GameObject* object;
    Rect rect;
  };
  std::vector<Placed> buttons;
  int elements = 0;
  for (GameObject* o : world->all_objects()) {
    const auto* rt = o->get_component<RectTransform>();
    const Canvas* canvas = root_canvas(*o);
    if (rt == nullptr || canvas == nullptr || canvas->sorting_order >= banner_canvas->sorting_order) continue;
    if (!is_element(*o)) continue;
    const Rect r = rt->screen_rect();
    if (covers_screen(r) || r.width <= 0 || r.height <= 0) continue;
    ++elements;
    EXPECT_FALSE(overlap(r, banner)) << o->name() << " (" << r.x << ", " << r.y << ", " << r.width << " x " << r.height
                                     << ") lies under the banner";
    if (o->get_component<Button>() != nullptr) buttons.push_back({o, r});
  }
  EXPECT_GT(elements, 0) << "the scene has something to lay out";

  for (std::size_t i = 0; i < buttons.size(); ++i) {
    for (std::size_t j = i + 1; j < buttons.size(); ++j) {
      if (holder(*buttons[i].object) != holder(*buttons[j].object)) continue;
      EXPECT_FALSE(overlap(buttons[i].rect, buttons[j].rect))
          << buttons[i].object->name() << " and " << buttons[j].object->name() << " overlap";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, SceneLayout,
                         ::testing::Values(SceneCase{scenes::kSplash}, SceneCase{scenes::kMainMenu},
                                           SceneCase{scenes::kCarShop}, SceneCase{scenes::kLevelSelection},
                                           SceneCase{scenes::kLoadingScene}, SceneCase{scenes::kGamePlay}),
                         [](const ::testing::TestParamInfo<SceneCase>& p) { return std::string(p.param.scene); });

}  // namespace
}  // namespace pitlane
