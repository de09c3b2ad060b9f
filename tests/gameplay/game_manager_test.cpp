/*
 * Checks the manager that decides how a run ends and what the player sees and earns. Tests store
 * the progress, select a mode, build the run scene, then call the report and button methods and
 * compare panels, time scale, audio, coins, ads and the active scene. Level progress and coins
 * outlive the scene, so they have to be set before the scene is started. The first outcome
 * reported wins, and some effects come at once while others wait for game time.
 */
#include "gameplay/game_manager.h"

#include <gtest/gtest.h>

#include <limits>

#include "gameplay/run_kit.h"
#include "platform/ads/ads_manager.h"
#include "state/keys.h"
#include "state/preferences.h"
#include "support/store_file.h"

namespace pitlane {
namespace {

using testing::file_rows;
using testing::select_modes;

class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::register_exits(world); }
  // A new process on an empty store, for table rows that must not see each other's progress.
  void fresh_process() {
    world.restart();
    // Preferences are reached through a singleton, so they are reset along with the world;
    // otherwise a row could begin with the levels of the row before it.
    Preferences::Instance().Reset();  // the world's scenes come back with the new runtime
  }

  // Builds the run scene with `levels` levels per mode and lets its start steps run.
  void start_run(int levels = 10, bool with_level_manager = true) {
    world->build([&] { run = testing::add_run(world.rt(), levels, with_level_manager); });
    // This frame lets the start steps finish, so tests see the manager ready for reports.
    world.frame();
  }
  GameManager& gm() { return *run.manager; }
  [[nodiscard]] std::int32_t coins() { return world.store().get_int(keys::kCoins, 0); }
  // An empty reference counts as not shown, so the panel is not touched when its object is absent.
  [[nodiscard]] bool shown(const Ref<GameObject>& panel) { return panel && panel->active_self(); }

  testing::World world;
  testing::RunScene run;
};

TEST_F(GameManagerTest, StartHidesTheBannerShowsAnInterstitialAndResumesAudio) {
  AdsManager& ads = AdsManager::instance();
  ads.initialize();
  // The banner and the paused audio are set up before the run starts, so that the checks below
  // show the start step changing them.
  ads.show_banner(BannerPosition::Top, BannerType::Standard);
  ASSERT_TRUE(ads.banner_visible());
  world->set_audio_paused(true);  // as the previous run left it
  select_modes(1);
  start_run();
  EXPECT_FALSE(ads.banner_visible());
  EXPECT_EQ(ads.interstitial_shown_count(), 1);
  EXPECT_FALSE(world->audio_paused());
  EXPECT_FALSE(shown(run.pnPleaseWait));
  EXPECT_TRUE(gm().levelManager == run.levels);  // found in the scene
  EXPECT_TRUE(GameManager::instance() == run.manager);
}

TEST_F(GameManagerTest, InstanceTestsFalseOnceItsSceneIsGone) {
  select_modes(1);
  start_run();
  ASSERT_TRUE(GameManager::instance());
  // Loading another scene destroys the manager, and the shared instance must then test false and
  // not refer to a dead object.
  world.load(scenes::kMainMenu);
  EXPECT_FALSE(GameManager::instance());
}

// One row of the unlock rule. The next level opens when the highest unlocked level is completed
// and a further one exists: level 3 of 10 with 3 unlocked gives 4, while level 2 with 5 unlocked
// changes nothing. The next button is hidden once the level is at or past the last, as with level
// 6 of 4.
struct CompleteCase {
  int mode;
  std::int32_t levels;  // N
  std::int32_t level;
  std::int32_t unlocked;
  std::int32_t unlocked_after;
  bool next_hidden;
};

inline void PrintTo(const CompleteCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " level " << c.level << " of " << c.levels << " unlocked " << c.unlocked;
}

class GameManagerComplete : public GameManagerTest, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(GameManagerComplete, AppliesTheUnlockRulePaysAndStopsTime) {
  const CompleteCase c = GetParam();
  Preferences& prefs = Preferences::Instance();
  prefs.set_level_of_mode(c.mode, c.level);
  prefs.set_unlock_of_mode(c.mode, c.unlocked);
  world.store().set_int(keys::kCoins, 1200);
  select_modes(c.mode);
  start_run(c.levels);

  gm().LevelComplete();
  EXPECT_EQ(prefs.unlock_of_mode(c.mode), c.unlocked_after);
  EXPECT_EQ(prefs.level_of_mode(c.mode), c.level);
  EXPECT_EQ(shown(run.nextButton), !c.next_hidden);
  // The manager's own field keeps the balance from before the reward, 1200, while the store
  // already holds 1200 + 500.
  EXPECT_EQ(gm().coinss, 1200);
  EXPECT_EQ(coins(), 1700);
  EXPECT_TRUE(shown(run.pnLevelComplete));
  EXPECT_FALSE(shown(run.pnGamePlay));
  // A completion stops time inside the call, unlike a game over, which lets it run for two more
  // seconds.
  EXPECT_EQ(world->time_scale(), 0.0f);
  EXPECT_EQ(world.log().count("Level Complete Fun"), 1u);
  // One message contains the other, yet each count is 1, so they are matched as whole messages and
  // tell the report from the routine it starts.
  EXPECT_EQ(world.log().count("Level Complete"), 1u);
  // Other modes' progress is untouched.
  for (int m = 1; m <= 3; ++m) {
    if (m != c.mode) {
      EXPECT_EQ(prefs.unlock_of_mode(m), 1) << "mode " << m;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(UnlockRule, GameManagerComplete,
                         ::testing::Values(CompleteCase{1, 10, 3, 3, 4, false},    // highest: unlocks the next
                                           CompleteCase{2, 10, 2, 5, 5, false},    // earlier level: nothing
                                           CompleteCase{1, 10, 10, 10, 10, true},  // last level
                                           CompleteCase{3, 10, 9, 9, 10, false},   // unlocks the last one
                                           CompleteCase{3, 4, 6, 6, 6, true},      // stored past the end
                                           CompleteCase{2, 1, 1, 1, 1, true}),     // a one-level mode
                         [](const auto& p) {
                           return "Mode" + std::to_string(p.param.mode) + "Level" + std::to_string(p.param.level) +
                                  "Of" + std::to_string(p.param.levels) + "Unlocked" + std::to_string(p.param.unlocked);
                         });

// Nothing unlocks, so the game asks for no save of its own: the 500 are on disk all the same
// once the frame of the completion ends, and a kill right after it keeps them.
TEST_F(GameManagerTest, FirstCompletionWithoutCoinsIsOnDiskByTheEndOfItsFrame) {
  // Level 2 with 5 unlocked is an earlier level, so the completion changes no unlock and only the
  // coins are written.
  Preferences::Instance().Levelm2(2);
  Preferences::Instance().LevelUnlockm2(5);
  select_modes(2);
  start_run();
  ASSERT_FALSE(world.store().has_key(keys::kCoins));
  gm().LevelComplete();
  EXPECT_EQ(coins(), 500) << "reads see the write at once";
  EXPECT_EQ(file_rows(world.store_path()).count(keys::kCoins), 0u) << "not before its frame ends";
  world.frame();
  EXPECT_EQ(file_rows(world.store_path())[keys::kCoins], "int:500") << "as another program reads the file";
  // The process ends without an orderly shutdown, so only what the frame's end put on disk can
  // come back.
  world.crash_and_restart();
  EXPECT_EQ(coins(), 500);
}

// The reward near the top of the 32-bit balance stops at the maximum; it used to wrap to a
// large debt.
TEST_F(GameManagerTest, RewardNearTheTopOfTheBalanceStopsAtTheMaximum) {
  // Only 100 below the maximum, so the reward of 500 would overshoot by 400 and has to be cut off.
  world.store().set_int(keys::kCoins, std::numeric_limits<std::int32_t>::max() - 100);
  select_modes(1);
  start_run();
  gm().LevelComplete();
  EXPECT_EQ(coins(), std::numeric_limits<std::int32_t>::max());
}

TEST_F(GameManagerTest, OutcomesFirstOneWinsLaterOnesOnlyLogRepeatsAreIgnored) {
  // A sequence of reports and what must remain of it. The panels and coins follow the first
  // report, while the two "fun" counts show that the first report of each kind is logged even if
  // it came too late. The routine count is 1 only where the completion won.
  struct Case {
    const char* what;
    std::vector<char> reports;  // 'C' level complete, 'O' game over
    bool completed_panel;
    bool over_panel;
    std::int32_t coins;
    std::size_t complete_fun, over_fun, complete_routine;
  };
  const Case cases[] = {
      {"complete then lost", {'C', 'O'}, true, false, 500, 1, 1, 1},
      {"lost then complete", {'O', 'C'}, false, true, 0, 1, 1, 0},
      {"complete twice", {'C', 'C', 'C'}, true, false, 500, 1, 0, 1},
      {"lost twice then complete twice", {'O', 'O', 'C', 'C'}, false, true, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_process();
    select_modes(1);
    start_run();
    for (char r : c.reports) {
      if (r == 'C') gm().LevelComplete();
      if (r == 'O') gm().GameOver();
      world.frame();
    }
    EXPECT_EQ(shown(run.pnLevelComplete), c.completed_panel);
    EXPECT_EQ(shown(run.pnGameOver), c.over_panel);
    EXPECT_EQ(coins(), c.coins);
    // A fresh store starts at level 1 with 1 unlocked, so a paid completion unlocks level 2 and a
    // lost run leaves 1.
    EXPECT_EQ(Preferences::Instance().LevelUnlock(), c.coins > 0 ? 2 : 1);
    EXPECT_EQ(world.log().count("Level Complete Fun"), c.complete_fun);
    EXPECT_EQ(world.log().count("Game Over Fun"), c.over_fun);
    EXPECT_EQ(world.log().count("Level Complete"), c.complete_routine);
    // The flags record which reports arrived, not which one won: after a loss followed by a
    // completion both are true, though only the game over panel shows.
    EXPECT_TRUE(gm().isCompleted == (c.complete_fun > 0));
    EXPECT_TRUE(gm().isOver == (c.over_fun > 0));
  }
}

TEST_F(GameManagerTest, GameOverShowsItsPanelAtOnceAndStopsTimeTwoSecondsLater) {
  AdsManager::instance().initialize();
  select_modes(2);
  start_run();
  // Counted after the start step, which has shown an interstitial of its own, so the difference
  // below belongs to the game over alone.
  const int ads_before = AdsManager::instance().interstitial_shown_count();
  AdsManager::instance().close_interstitial();
  gm().GameOver();
  EXPECT_TRUE(shown(run.pnGameOver));
  EXPECT_FALSE(shown(run.pnGamePlay));
  EXPECT_EQ(AdsManager::instance().interstitial_shown_count(), ads_before + 1);
  const double at = world->time().time;
  world.run_until([&] { return world->time().time >= at + 1.95; });
  EXPECT_EQ(world->time_scale(), 1.0f);
  world.run_until([&] { return world->time_scale() == 0.0f; }, 1.0);
  // Time can stop only on a frame boundary, so the two seconds are allowed an error of one and a
  // half frames.
  EXPECT_NEAR(world->time().time - at, 2.0, 1.5 * testing::World::kFrame);
  EXPECT_EQ(coins(), 0);
}

TEST_F(GameManagerTest, AudioPausesOnlyAfterTimeRunsTwoMoreSecondsBehindTheCompletePanel) {
  select_modes(1);
  start_run();
  gm().LevelComplete();
  // The completion has set the time scale to zero, so five seconds here use up none of the
  // routine's two-second wait.
  world.run_seconds(5.0);
  EXPECT_FALSE(world->audio_paused());  // time is stopped: the wait does not advance
  world->set_time_scale(1.0f);
  world.run_seconds(1.9);
  EXPECT_FALSE(world->audio_paused());
  // Together 2.1 s of running time, just past the wait that was still unfinished at 1.9 s.
  world.run_seconds(0.2);
  EXPECT_TRUE(world->audio_paused());
}

TEST_F(GameManagerTest, NextRaisesTheStoredLevelAndLoadsTheLoadingScene) {
  struct Case {
    std::int32_t level;
    std::int32_t after;
  };
  // With ten levels, 4 becomes 5 and 9 becomes 10, but 10 stays, so the stored level never passes
  // the last one.
  for (const Case c : {Case{4, 5}, Case{9, 10}, Case{10, 10}}) {
    SCOPED_TRACE(c.level);
    fresh_process();
    Preferences::Instance().Levelm3(c.level);
    select_modes(3);
    start_run();
    gm().LevelComplete();
    gm().btn_Next();
    EXPECT_EQ(Preferences::Instance().Levelm3(), c.after);
    EXPECT_TRUE(shown(run.pnPleaseWait));
    EXPECT_EQ(world->time_scale(), 0.0f);  // the loading scene sets it back
    // The button only requests the scene; the switch takes place during the next frame.
    world.frame();
    EXPECT_EQ(world->scenes().active_scene(), scenes::kLoadingScene);
  }
}

TEST_F(GameManagerTest, ReplayKeepsTheLevelAndLoadsTheLoadingScene) {
  Preferences::Instance().Level(4);
  select_modes(1);
  start_run();
  // No outcome is reported first, so replay works in the middle of a run and the stored level 4 is
  // what the next run will use.
  gm().btn_Replay();
  EXPECT_TRUE(shown(run.pnPleaseWait));
  world.frame();
  EXPECT_EQ(world->scenes().active_scene(), scenes::kLoadingScene);
  EXPECT_EQ(Preferences::Instance().Level(), 4);
}

TEST_F(GameManagerTest, MenuWhilePausedRunsTimeAtOnceAndLoadsTheMenuHalfASecondLater) {
  select_modes(1);
  start_run();
  gm().btn_pause();
  EXPECT_EQ(world->time_scale(), 0.0f);
  EXPECT_TRUE(shown(run.pnPause));
  EXPECT_FALSE(shown(run.pnGamePlay));
  gm().btn_MainMenu();
  // The button restores the time scale inside the call, but the menu is still absent after 0.45 s
  // and active by 0.55 s.
  EXPECT_EQ(world->time_scale(), 1.0f);
  EXPECT_TRUE(shown(run.pnPleaseWait));
  world.run_seconds(0.45);
  EXPECT_NE(world->scenes().active_scene(), scenes::kMainMenu);
  world.run_seconds(0.1);
  EXPECT_EQ(world->scenes().active_scene(), scenes::kMainMenu);
}

TEST_F(GameManagerTest, PauseAndResumeOnlySwapThePanelsAndTheTimeScale) {
  AdsManager::instance().initialize();
  select_modes(1);
  start_run();
  AdsManager::instance().close_interstitial();
  const int ads_before = AdsManager::instance().interstitial_shown_count();
  // Pausing shows one interstitial but leaves audio running, and resuming swaps the panels back
  // without marking the run as completed or over.
  gm().btn_pause();
  EXPECT_EQ(AdsManager::instance().interstitial_shown_count(), ads_before + 1);
  EXPECT_FALSE(world->audio_paused());
  gm().btn_resume();
  EXPECT_EQ(world->time_scale(), 1.0f);
  EXPECT_TRUE(shown(run.pnGamePlay));
  EXPECT_FALSE(shown(run.pnPause));
  EXPECT_FALSE(gm().isCompleted || gm().isOver);
}

TEST_F(GameManagerTest, MissingLevelManagerIsLoggedAndTheRewardStillPaid) {
  select_modes(1);
  start_run(10, /*with_level_manager=*/false);
  gm().LevelComplete();
  EXPECT_EQ(coins(), 500);
  // Without a level manager the run's number of levels is unknown, so nothing unlocks, although
  // the 500 coins are paid.
  EXPECT_EQ(Preferences::Instance().LevelUnlock(), 1);
  EXPECT_EQ(testing::warnings(world.log()), 1u);
  gm().btn_Next();
  // For the same reason the stored level stays at 1, yet the button still leads to the loading
  // scene.
  EXPECT_EQ(Preferences::Instance().Level(), 1);
  world.frame();
  EXPECT_EQ(world->scenes().active_scene(), scenes::kLoadingScene);
}

}  // namespace
}  // namespace pitlane
