/*
 * Tests the level selection screen in a simulated world, with the scene built in code. SetUp
 * registers scene builders, open_screen loads the screen and runs the frame in which locks are
 * applied, and the helpers find buttons by name and press them. Unlock counts and multiple_locks
 * have to be set before open_screen, since the screen takes them up while it is built and started.
 * A press stores the level and sets a mode flag at once, and the loading scene follows one second
 * later, so the timing tests stop just before and just after that second.
 */
#include "menus/level_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "menus/bindings.h"
#include "platform/ads/ads_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "scenes/scene_names.h"
#include "state/preferences.h"
#include "support/case_name.h"
#include "support/world.h"

namespace pitlane {
namespace {

constexpr int kButtons = 5;

Sprite sprite(const std::string& name) { return Sprite{make_solid_texture(1, 1, 200, 0, 0, 255, name), name}; }

std::string button_name(int mode, int level) { return "Level" + std::to_string(mode) + "_" + std::to_string(level); }

// A small level-selection screen: three mode panels of kButtons level buttons each, every
// button bound to its mode's choice operation; buttons of modes 2 and 3 carry their lock child.
class LevelSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.scene(scenes::kLevelSelection, [this](Runtime& rt) { build_screen(rt); });
    world.scene(scenes::kLoadingScene, [](Runtime& rt) { rt.create_object("Loading"); });
    world.scene(scenes::kCarShop, [](Runtime& rt) { rt.create_object("Shop"); });
    world.scene(scenes::kGamePlay, [](Runtime& rt) { rt.create_object("Level"); });
  }

  LevelSelection& build_screen(Runtime& rt) {
    GameObject& canvas = rt.create_object("Canvas");
    canvas.add_component<Canvas>();
    auto& ls = rt.create_object("LevelSelection", &canvas.transform()).add_component<LevelSelection>();
    ls.lockSpritem2 = sprite("lock2");
    ls.lockSpritem3 = sprite("lock3");
    ls.multipleLocks = multiple_locks;
    for (int j = 0; j < kButtons; ++j) {
      ls.multipleLockSpritem2.push_back(sprite("lock2_" + std::to_string(j)));
      ls.multipleLockSpritem3.push_back(sprite("lock3_" + std::to_string(j)));
    }
    for (int mode = 1; mode <= 3; ++mode) {
      GameObject& panel = rt.create_object("Mode" + std::to_string(mode), &canvas.transform());
      (mode == 1 ? ls.mode1 : mode == 2 ? ls.mode2 : ls.mode3) = panel;
      auto& buttons = mode == 1 ? ls.levels : mode == 2 ? ls.levelsm2 : ls.levelsm3;
      for (int level = 1; level <= kButtons; ++level) {
        GameObject& b = rt.create_object(button_name(mode, level), &panel.transform());
        b.add_component<RectTransform>();
        auto& button = b.add_component<Button>();
        buttons.emplace_back(button);
        if (mode == 1) {
          // Authored state that mode 1 must keep: level 5 switched off, with a lock picture.
          if (level == 5) button.interactable = false;
          // lock() takes child 0, so the lock has to stay the first child created under a button.
          rt.create_object("lock", &b.transform()).add_component<Image>();
          bind(button, ls, "btnSelectLevel", &LevelSelection::btnSelectLevel, level);
        } else {
          GameObject& lock = rt.create_object(mode == 2 ? "lockm2" : "lockm3", &b.transform());
          lock.add_component<Image>();
          if (mode == 2) {
            bind(button, ls, "btnSelectLevelm2", &LevelSelection::btnSelectLevelm2, level);
          } else {
            bind(button, ls, "btnSelectLevelm3", &LevelSelection::btnSelectLevelm3, level);
          }
        }
      }
    }
    return ls;
  }

  void open_screen() {
    world.load(scenes::kLevelSelection);
    world.frame();  // start: the lock passes
  }

  // The lookups are dereferenced directly, so button(), lock() and screen() may be used only while
  // the level selection scene is loaded; the instance behind screen() is empty once that scene is
  // gone.
  Button& button(int mode, int level) { return *world->find_any(button_name(mode, level))->get_component<Button>(); }
  GameObject& lock(int mode, int level) {
    return world->find_any(button_name(mode, level))->transform().child(0).game_object();
  }
  bool press(int mode, int level) { return button(mode, level).press(); }
  LevelSelection& screen() { return *LevelSelection::instance(); }
  const std::string& scene() { return world->scenes().active_scene(); }

  testing::World world;
  bool multiple_locks = false;
};

// The expected count is the stored count clamped to 0..kButtons: 3 stays 3, 40 becomes 5 and -7
// becomes 0.
struct LockCase {
  int unlocked;
  int open;  // buttons expected to respond
};

class LockPassTest : public LevelSelectionTest, public ::testing::WithParamInterface<LockCase> {};

// With 3 unlocked, levels 1 to 3 respond and hide their lock, while 4 and 5 are disabled and show
// it. multiple_locks is off here, so the locked buttons of one mode share a single picture.
TEST_P(LockPassTest, LevelsAboveTheUnlockedCountAreLockedInModesTwoAndThree) {
  const LockCase c = GetParam();
  Preferences::Instance().LevelUnlockm2(c.unlocked);
  Preferences::Instance().LevelUnlockm3(c.unlocked);
  open_screen();
  for (int mode = 2; mode <= 3; ++mode) {
    for (int level = 1; level <= kButtons; ++level) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
      const bool open = level <= c.open;
      EXPECT_EQ(button(mode, level).interactable, open);
      EXPECT_EQ(lock(mode, level).active_self(), !open);
      if (!open) {
        EXPECT_EQ(lock(mode, level).get_component<Image>()->sprite.name, mode == 2 ? "lock2" : "lock3");
      }
    }
  }
}

// GoogleTest accepts only letters, digits and underscores in a test name, so the count goes
// through name_part, which has to cope with the minus sign of the negative cases.
INSTANTIATE_TEST_SUITE_P(UnlockedCounts, LockPassTest,
                         ::testing::Values(LockCase{1, 1},                // fresh install
                                           LockCase{3, 3},                //
                                           LockCase{kButtons, kButtons},  // exactly every button
                                           LockCase{40, kButtons},        // above the number of buttons
                                           LockCase{0, 0},                //
                                           LockCase{-7, 0},               //
                                           LockCase{INT32_MIN, 0}),       // no wrap when 1 is taken off
                         [](const auto& p) { return "Unlocked" + ::pitlane::testing::name_part(p.param.unlocked); });

TEST_F(LevelSelectionTest, FreshInstallOnlyLevelOneRespondsInModesTwoAndThree) {
  open_screen();
  EXPECT_FALSE(press(2, 2));
  EXPECT_FALSE(press(3, 4));
  // Longer than the one-second wait: had a refused press started a choice, the scene would have
  // changed by now.
  world.run_seconds(1.5);
  EXPECT_FALSE(screen().m2);
  EXPECT_FALSE(screen().m3);
  EXPECT_EQ(Preferences::Instance().Levelm2(), 1);
  EXPECT_EQ(scene(), scenes::kLevelSelection);

  EXPECT_TRUE(press(2, 1));
  EXPECT_TRUE(screen().m2);
}

// Pictures are indexed by level - 1, so level 3 shows lock2_2. Only mode 2 had its count raised;
// mode 3 still has one level open, so its level 2 is locked too and shows lock3_1.
TEST_F(LevelSelectionTest, MultipleLocksGiveEachLockedLevelItsOwnPicture) {
  multiple_locks = true;
  Preferences::Instance().LevelUnlockm2(2);
  open_screen();
  for (int level = 3; level <= kButtons; ++level) {
    EXPECT_EQ(lock(2, level).get_component<Image>()->sprite.name, "lock2_" + std::to_string(level - 1));
    EXPECT_EQ(lock(3, level).get_component<Image>()->sprite.name, "lock3_" + std::to_string(level - 1));
  }
  EXPECT_EQ(lock(3, 2).get_component<Image>()->sprite.name, "lock3_1");
}

// Two pictures cover indexes 0 and 1, so level 2 still gets lock2_1, while level 4 would need
// index 3. A level without a picture must be locked all the same.
TEST_F(LevelSelectionTest, ShortPerLevelPictureListIsReportedNotReadPastItsEnd) {
  multiple_locks = true;
  // Trimmed inside the builder, because the list must be short before the frame that applies the
  // locks.
  world.scene("Short", [this](Runtime& rt) { build_screen(rt).multipleLockSpritem2.resize(2); });
  world.load("Short");
  world.frame();
  EXPECT_FALSE(button(2, 4).interactable);
  EXPECT_FALSE(button(2, 5).interactable);
  EXPECT_EQ(lock(2, 2).get_component<Image>()->sprite.name, "lock2_1");
  EXPECT_TRUE(world.log().contains("LevelSelection: no lock picture for level 4 of mode 2"));
}

// A count of 1 would disable levels 2 to 5 in the other modes. Here level 4 still responds, level
// 5 is off only because the builder set it so, and level 3 keeps its lock picture although its
// button works.
TEST_F(LevelSelectionTest, ModeOneButtonsStayAsAuthored) {
  Preferences::Instance().LevelUnlock(1);
  open_screen();
  for (int level = 1; level <= 4; ++level) EXPECT_TRUE(button(1, level).interactable);
  EXPECT_FALSE(button(1, 5).interactable);
  EXPECT_TRUE(lock(1, 3).active_self());
  EXPECT_TRUE(press(1, 4));
  EXPECT_TRUE(screen().m1);
  EXPECT_EQ(Preferences::Instance().Level(), 4);
}

TEST_F(LevelSelectionTest, ChoiceStoresTheLevelAndOpensTheLoadingSceneOneSecondLater) {
  Preferences::Instance().LevelUnlockm2(5);
  open_screen();
  // Pressed the way a script does: by the binding's label.
  Button* b = world->service<UiSystem>().find_button("btnSelectLevelm2(3)");
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->press());
  EXPECT_TRUE(screen().m2);
  EXPECT_FALSE(screen().m1);
  EXPECT_FALSE(screen().m3);
  EXPECT_EQ(Preferences::Instance().Levelm2(), 3);
  EXPECT_FALSE(world.store().has_pending()) << "saved before the wait";

  // 0.95 s and then 0.1 s more bracket the one-second wait: unchanged at 0.95, loaded by 1.05.
  world.run_seconds(0.95);
  EXPECT_EQ(scene(), scenes::kLevelSelection);
  world.run_seconds(0.1);
  EXPECT_EQ(scene(), scenes::kLoadingScene);
  ASSERT_NE(SelectedMode::get().instance(), nullptr);
  EXPECT_TRUE(SelectedMode::get().instance()->m2) << "the flags outlive the screen";
  EXPECT_FALSE(LevelSelection::instance());
}

// The crash comes halfway through the wait, so level 4 can only be read back if the press itself
// saved it.
TEST_F(LevelSelectionTest, ChoiceSurvivesACrashDuringTheWait) {
  Preferences::Instance().LevelUnlockm3(5);
  open_screen();
  ASSERT_TRUE(press(3, 4));
  world.run_seconds(0.5);
  world.crash_and_restart();
  EXPECT_EQ(Preferences::Instance().Levelm3(), 4);
}

// The presses are at 0 and 0.5 s. The scene is unchanged at 0.95 and loaded by 1.05, so the first
// press sets the time; a wait restarted by the second would end at 1.5. The two loads counted are
// the selection screen and the loading scene.
TEST_F(LevelSelectionTest, TwoPressesOfOneModeKeepTheLastLevelAndLoadAfterTheFirst) {
  Preferences::Instance().LevelUnlockm2(5);
  open_screen();
  ASSERT_TRUE(press(2, 2));
  world.run_seconds(0.5);
  ASSERT_TRUE(press(2, 5));
  EXPECT_EQ(Preferences::Instance().Levelm2(), 5);
  world.run_seconds(0.45);
  EXPECT_EQ(scene(), scenes::kLevelSelection);
  world.run_seconds(0.1);
  EXPECT_EQ(scene(), scenes::kLoadingScene);
  EXPECT_EQ(world->scenes().load_count(), 2);
  EXPECT_EQ(Preferences::Instance().Levelm2(), 5);
}

// A choice in one mode does not clear the flag of another, so both stay set and first() gives 2
// rather than 3, the mode pressed last. The flags are read after a further scene change to
// GamePlay.
TEST_F(LevelSelectionTest, LevelsOfTwoModesWithinTheWaitSetBothFlags) {
  Preferences::Instance().LevelUnlockm2(5);
  Preferences::Instance().LevelUnlockm3(5);
  open_screen();
  ASSERT_TRUE(press(2, 2));
  world.run_seconds(0.3);
  ASSERT_TRUE(press(3, 3));
  world.run_until([&] { return scene() == scenes::kLoadingScene; }, 2.0);
  world.load(scenes::kGamePlay);
  const ModeFlags& flags = *SelectedMode::get().instance();
  EXPECT_FALSE(flags.m1);
  EXPECT_TRUE(flags.m2);
  EXPECT_TRUE(flags.m3);
  EXPECT_EQ(flags.first(), 2);
  EXPECT_EQ(Preferences::Instance().Levelm2(), 2);
  EXPECT_EQ(Preferences::Instance().Levelm3(), 3);
}

TEST_F(LevelSelectionTest, ArrivingWithTimeStoppedTheWaitStillRuns) {
  world->set_time_scale(0.0f);
  open_screen();
  EXPECT_EQ(world->time_scale(), 1.0f);
  ASSERT_TRUE(press(2, 1));
  world.run_seconds(1.1);
  EXPECT_EQ(scene(), scenes::kLoadingScene);
}

// The steps run on one screen and build on each other, so their order matters. btn_back12 appears
// twice because its result depends on the open panel.
TEST_F(LevelSelectionTest, ModePanelsOpenOneAtATime) {
  open_screen();
  LevelSelection& ls = screen();
  struct Step {
    void (LevelSelection::*op)();
    bool m1, m2, m3;
  };
  const Step steps[] = {
      {&LevelSelection::modetwo, false, true, false},
      {&LevelSelection::modethree, false, false, true},
      {&LevelSelection::modeone, true, false, false},
      {&LevelSelection::btn_back12, false, false, false},
      {&LevelSelection::modetwo, false, true, false},
      {&LevelSelection::btn_back12, false, true, false},  // leaves the mode-2 panel open
  };
  for (const Step& s : steps) {
    (ls.*s.op)();
    EXPECT_EQ(ls.mode1->active_self(), s.m1);
    EXPECT_EQ(ls.mode2->active_self(), s.m2);
    EXPECT_EQ(ls.mode3->active_self(), s.m3);
  }
}

TEST_F(LevelSelectionTest, BackOpensTheShopAtOnceAndAReturnStartsWithNoMode) {
  Preferences::Instance().LevelUnlockm2(5);
  open_screen();
  ASSERT_TRUE(press(2, 2));
  screen().btn_back();
  world.frame();
  EXPECT_EQ(scene(), scenes::kCarShop);
  // Twice the length of the wait begun by the press, so a wait that outlived the screen would have
  // replaced the shop by now.
  world.run_seconds(2.0);
  EXPECT_EQ(scene(), scenes::kCarShop) << "the pending wait went with its screen";

  open_screen();
  ASSERT_TRUE(LevelSelection::instance());
  EXPECT_FALSE(screen().m1);
  EXPECT_FALSE(screen().m2);
  EXPECT_FALSE(screen().m3);
  // Comparing addresses shows that the new screen's flags are the very ones SelectedMode hands
  // out, not a leftover from the first visit.
  EXPECT_EQ(&SelectedMode::get().instance()->m2, &screen().m2);
}

TEST_F(LevelSelectionTest, ShowsTheBannerAtTheTopAndAddsAClickSource) {
  AdsManager& ads = AdsManager::instance();
  ads.initialize();
  // Shown in another place and type first, so that the Top and Standard seen below must come from
  // the screen.
  ads.show_banner(BannerPosition::Bottom, BannerType::Smart);
  open_screen();
  EXPECT_TRUE(ads.banner_visible());
  EXPECT_EQ(ads.banner_position(), BannerPosition::Top);
  EXPECT_EQ(ads.banner_type(), BannerType::Standard);
  EXPECT_TRUE(screen().srcBtnClick);
}

}  // namespace
}  // namespace pitlane
