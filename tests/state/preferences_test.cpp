/*
 * Checks how a process-wide record of twelve integers moves between memory and the store file, and
 * what its saves and its reset do to other keys in the same store. A table pairs each key with its
 * default, getter and setter, so the same checks run over the whole record. Two kinds of restart
 * tell saved from pending data: a crash loses what was not committed, while a normal restart saves
 * on the way out. Instance() is called again after either one, since the new process has its own
 * record.
 */
#include "state/preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "state/keys.h"
#include "support/store_file.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::file_rows;
using testing::World;

// One value of the record: its key, default, and accessors.
struct Field {
  const char* key;
  std::int32_t fallback;
  // Getter and setter share one name, such as Level; the type of each member pointer picks the
  // right overload. Calls need the inner parentheses, as in (p.*f.get)().
  std::int32_t (Preferences::*get)() const;
  void (Preferences::*set)(std::int32_t);
};

// In the order Load reads and Save writes them.
const Field kFields[] = {
    {"level", 1, &Preferences::Level, &Preferences::Level},
    {"levelUnlock", 1, &Preferences::LevelUnlock, &Preferences::LevelUnlock},
    {"levelm2", 1, &Preferences::Levelm2, &Preferences::Levelm2},
    {"levelUnlockm2", 1, &Preferences::LevelUnlockm2, &Preferences::LevelUnlockm2},
    {"levelm3", 1, &Preferences::Levelm3, &Preferences::Levelm3},
    {"levelUnlockm3", 1, &Preferences::LevelUnlockm3, &Preferences::LevelUnlockm3},
    {"score", 0, &Preferences::Score, &Preferences::Score},
    {"rateUs", 1, &Preferences::RateUs, &Preferences::RateUs},
    {"control", 1, &Preferences::Control, &Preferences::Control},
    {"swordSelected", 1, &Preferences::SwordSelected, &Preferences::SwordSelected},
    {"sword1Unlock", 0, &Preferences::Sword1Unlock, &Preferences::Sword1Unlock},
    {"sword2Unlock", 0, &Preferences::Sword2Unlock, &Preferences::Sword2Unlock},
};

TEST(Preferences, AFreshInstallationReadsEveryDefault) {
  World world;
  Preferences& p = Preferences::Instance();
  for (const Field& f : kFields) EXPECT_EQ((p.*f.get)(), f.fallback) << f.key;
  EXPECT_EQ(&Preferences::Instance(), &p) << "one record per process";
  EXPECT_EQ(world.store().save_count(), 0u) << "reading saves nothing";
}

class PreferencesSetter : public ::testing::TestWithParam<Field> {};

TEST_P(PreferencesSetter, WritingOneValueMakesAllTwelveKeysDurableAtOnce) {
  const Field& f = GetParam();
  World world;
  (Preferences::Instance().*f.set)(42);
  EXPECT_EQ((Preferences::Instance().*f.get)(), 42);
  EXPECT_FALSE(world.store().has_pending()) << "the setter asks the store to commit";

  // Reads the file itself, not the store's memory. All twelve rows are there after a single setter
  // call, so a save writes the whole record, defaults included.
  const auto rows = file_rows(world.store_path());
  ASSERT_EQ(rows.size(), 12u);
  for (const Field& other : kFields) {
    const std::int32_t expected = std::string(other.key) == f.key ? 42 : other.fallback;
    EXPECT_EQ(rows.at(other.key), "int:" + std::to_string(expected)) << other.key;
  }

  world.crash_and_restart();  // durable without any exit-time save
  Preferences& fresh = Preferences::Instance();
  for (const Field& other : kFields) {
    EXPECT_EQ((fresh.*other.get)(), std::string(other.key) == f.key ? 42 : other.fallback) << other.key;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryValue, PreferencesSetter, ::testing::ValuesIn(kFields),
                         [](const auto& p) { return std::string(p.param.key); });

TEST(Preferences, AFreshProcessReadsBackWhatWasSaved) {
  World world;
  Preferences& p = Preferences::Instance();
  std::int32_t v = 10;
  // Gives the keys the distinct values 10 to 21, so two keys swapped between saving and loading
  // would be noticed.
  for (const Field& f : kFields) (p.*f.set)(v++);
  world.restart();
  v = 10;
  for (const Field& f : kFields) EXPECT_EQ((Preferences::Instance().*f.get)(), v++) << f.key;
}

TEST(Preferences, LoadReadsWhatTheFileHolds) {
  World world;
  world.store().set_int(keys::kLevelm2, 4);
  world.store().set_int(keys::kRateUs, 9);
  ASSERT_TRUE(world.store().save());
  world.restart();
  EXPECT_EQ(Preferences::Instance().Levelm2(), 4);
  EXPECT_EQ(Preferences::Instance().RateUs(), 9);
  // The file has no row for this key, so it falls back to its default of 1 while its neighbours
  // load.
  EXPECT_EQ(Preferences::Instance().Level(), 1);
}

TEST(Preferences, ValuesAreNotRangeChecked) {
  World world;
  Preferences::Instance().Level(-5);
  Preferences::Instance().LevelUnlockm3(1000000);
  world.restart();
  EXPECT_EQ(Preferences::Instance().Level(), -5);
  EXPECT_EQ(Preferences::Instance().LevelUnlockm3(), 1000000);
}

// The reset reaches beyond the record: coins, cars, trucks, consent and camera settings share the
// store and go with it.
TEST(Preferences, ResetErasesTheWholeStoreAndReturnsToDefaults) {
  World world;
  Store& s = world.store();
  Preferences& p = Preferences::Instance();
  p.Level(5);
  p.LevelUnlockm2(3);
  s.set_int(keys::kCoins, 1500);
  s.set_int(keys::car_number(2), 1);
  s.set_int(keys::purchased_truck(1), 1);
  s.set_int(keys::kPolicyAgreed, 1);
  s.set_int(keys::kUserConsent, 1);
  s.set_float(keys::kMinimapCameraHeight, 60);
  // Commits the keys written directly to the store, so the file really holds them before the
  // erase.
  ASSERT_TRUE(s.save());

  p.Reset();
  // Read through the same reference without a restart, so the values in memory have to be reset
  // along with the file.
  for (const Field& f : kFields) EXPECT_EQ((p.*f.get)(), f.fallback) << f.key;
  for (const std::string& key :
       {std::string(keys::kCoins), keys::car_number(2), keys::purchased_truck(1), std::string(keys::kPolicyAgreed),
        std::string(keys::kUserConsent), std::string(keys::kMinimapCameraHeight), std::string(keys::kLevel)}) {
    EXPECT_FALSE(s.has_key(key)) << key;
  }
  world.crash_and_restart();  // the erase is durable at once
  EXPECT_TRUE(file_rows(world.store_path()).empty());
  EXPECT_EQ(world.store().get_int(keys::kCoins), 0);
  EXPECT_EQ(Preferences::Instance().Level(), 1);
  // The record's keys come back with its next save.
  Preferences::Instance().RateUs(2);
  // Only the record's own twelve keys return; the coins and the other erased keys stay gone.
  EXPECT_EQ(file_rows(world.store_path()).size(), 12u);
}

TEST(Preferences, CoinsWrittenDirectlyBecomeDurableWithTheNextRecordSave) {
  World world;
  world.store().set_int(keys::kCoins, 500);
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int(keys::kCoins), 0) << "no save of its own";

  // Written again because the crash above lost the first 500.
  world.store().set_int(keys::kCoins, 500);
  Preferences::Instance().RateUs(2);  // any change through the record commits the store
  world.crash_and_restart();
  EXPECT_EQ(world.store().get_int(keys::kCoins), 500);

  world.store().set_int(keys::kCoins, 1000);
  world.restart();  // or a normal exit
  EXPECT_EQ(world.store().get_int(keys::kCoins), 1000);
}

// Mode 1 maps to the accessors without a suffix, modes 2 and 3 to those ending in m2 and m3.
TEST(Preferences, ModeAccessorsReachTheValuesOfEachMode) {
  World world;
  Preferences& p = Preferences::Instance();
  p.set_level_of_mode(1, 2);
  p.set_level_of_mode(2, 3);
  p.set_level_of_mode(3, 4);
  p.set_unlock_of_mode(2, 5);
  EXPECT_EQ(p.Level(), 2);
  EXPECT_EQ(p.Levelm2(), 3);
  EXPECT_EQ(p.Levelm3(), 4);
  EXPECT_EQ(p.LevelUnlockm2(), 5);
  EXPECT_EQ(p.level_of_mode(3), 4);
  EXPECT_EQ(p.unlock_of_mode(2), 5);
  // No unlock was written for mode 1, so its default of 1 shows that setting mode 2 left it alone.
  EXPECT_EQ(p.unlock_of_mode(1), 1);
}

// The literals pin the stored spelling: a key built differently would no longer find values
// already saved under it.
TEST(Keys, BuiltKeysAppendTheNumberWithoutASeparator) {
  EXPECT_EQ(keys::car_number(1), "CarNumber1");
  EXPECT_EQ(keys::car_number(12), "CarNumber12");
  EXPECT_EQ(keys::purchased_truck(0), "PuechasedTruck0");
  EXPECT_EQ(keys::purchased_truck(1), "PuechasedTruck1");
}

// A missing key reads as 0 straight from the store, unlike the record, where several values
// default to 1.
TEST(Keys, KeysReadWithoutADefaultGiveZero) {
  World world;
  for (const std::string& key :
       {std::string(keys::kCoins), std::string(keys::kPolicyAgreed), keys::car_number(1), keys::purchased_truck(0)}) {
    EXPECT_EQ(world.store().get_int(key), 0) << key;
  }
}

}  // namespace
}  // namespace pitlane
