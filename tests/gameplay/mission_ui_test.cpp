/*
 * Checks that the briefing shows the text for the selected mode and its stored level, and that
 * opening and closing the panel stops and restarts time. Preferences and modes are set first, then
 * build() creates the briefing with one list of texts per mode and runs a frame. The text, the
 * panel and the time scale are read afterwards.
 */
#include "gameplay/mission_ui.h"

#include <gtest/gtest.h>

#include "gameplay/run_kit.h"
#include "platform/ui/text.h"
#include "state/preferences.h"
#include "support/case_name.h"

namespace pitlane {
namespace {

class BriefingTest : public ::testing::Test {
 protected:
  // The default texts name their own mode and level, so a mix-up of list or index is visible in
  // the result. The lists are taken by value and moved into the component.
  void build(std::vector<std::string> m1 = {"m1 L1", "m1 L2", "m1 L3"},
             std::vector<std::string> m2 = {"m2 L1", "m2 L2", "m2 L3"},
             std::vector<std::string> m3 = {"m3 L1", "m3 L2", "m3 L3"}) {
    world->build([&] {
      MissionUI& m = world->create_object("MissionUI").add_component<MissionUI>();
      Text& label = world->create_object("txtMission").add_component<Text>();
      // A marker text: if it is still there after the start, the briefing left the label alone.
      label.text = "authored";
      m.txtMission = label;
      m.panelMission = testing::panel(world.rt(), "panelMission", false);
      m.missions = std::move(m1);
      m.missionsm2 = std::move(m2);
      m.missionsm3 = std::move(m3);
      ui = m;
    });
    world.frame();
  }
  [[nodiscard]] const std::string& text() { return ui->txtMission->text; }
  [[nodiscard]] bool panel_shown() { return ui->panelMission->active_self(); }

  testing::World world;
  Ref<MissionUI> ui;
};

// The digits of modes name the selected modes, so 23 means 2 and 3, and 0 selects none. The case
// {13, 3, 1, 2} expects "m1 L3", taken from mode 1 and its level 3.
struct BriefCase {
  int modes;
  std::int32_t level, levelm2, levelm3;
  const char* text;
};

inline void PrintTo(const BriefCase& c, std::ostream* os) { *os << "modes " << c.modes << " -> " << c.text; }

class BriefingModes : public BriefingTest, public ::testing::WithParamInterface<BriefCase> {};

TEST_P(BriefingModes, ShowsTheTextOfTheFirstSelectedModeAndHoldsTime) {
  const BriefCase c = GetParam();
  Preferences& prefs = Preferences::Instance();
  prefs.Level(c.level);
  prefs.Levelm2(c.levelm2);
  prefs.Levelm3(c.levelm3);
  // A negative value skips the selection altogether, which is different from selecting no mode
  // with 0.
  if (c.modes >= 0) testing::select_modes(c.modes);
  build();
  EXPECT_EQ(text(), c.text);
  EXPECT_TRUE(panel_shown());
  EXPECT_EQ(world->time_scale(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(All, BriefingModes,
                         ::testing::Values(BriefCase{1, 2, 1, 1, "m1 L2"}, BriefCase{2, 1, 3, 1, "m2 L3"},
                                           BriefCase{3, 1, 1, 1, "m3 L1"},
                                           BriefCase{23, 1, 2, 3, "m2 L2"},  // two modes: the lower one is briefed
                                           BriefCase{13, 3, 1, 2, "m1 L3"}, BriefCase{0, 1, 1, 1, "authored"},
                                           BriefCase{-1, 1, 1, 1, "authored"}),  // never visited the level selection
                         [](const auto& p) {
                           // The value -1 contains a minus sign, which GoogleTest does not allow
                           // in test names, so the modes go through name_part().
                           return "Modes" + ::pitlane::testing::name_part(p.param.modes) + "Level" +
                                  std::to_string(p.param.level) + "m2L" + std::to_string(p.param.levelm2) + "m3L" +
                                  std::to_string(p.param.levelm3);
                         });

TEST_F(BriefingTest, CloseRunsTimeAndOpenHoldsItAgain) {
  testing::select_modes(1);
  build();
  ui->btnCloseBriefing();
  EXPECT_EQ(world->time_scale(), 1.0f);
  EXPECT_FALSE(panel_shown());
  ui->btnOpenBriefing();
  EXPECT_EQ(world->time_scale(), 0.0f);
  EXPECT_TRUE(panel_shown());
}

// Level 4 needs index 3, but the mode 2 list has three texts, so the lookup misses. The panel
// still opens and holds time, so the player has to close it as usual.
TEST_F(BriefingTest, ALevelWithoutABriefingKeepsTheAuthoredTextAndSaysSo) {
  Preferences::Instance().Levelm2(4);
  testing::select_modes(2);
  build({}, {"m2 L1", "m2 L2", "m2 L3"});
  EXPECT_EQ(text(), "authored");
  EXPECT_EQ(testing::warnings(world.log()), 1u);
  EXPECT_TRUE(panel_shown());
  EXPECT_EQ(world->time_scale(), 0.0f);
}

}  // namespace
}  // namespace pitlane
