/*
 * Drives a simulated car and looks at the sounds that result, then does the same for the mission
 * countdown, the bomb level and the one-shot clips. Synthesised sources, the engine and the
 * squeal, are rendered into a buffer and judged by pitch and loudness; clip sources are judged by
 * play counts and by which clip they hold. The CarSounds fixture gives a test its own settled car,
 * and the test sets the input, lets simulated time pass and only then measures, because the sound
 * follows the motion with a lag. The countdown, bomb and clip tests do not use that fixture.
 */
#include "content/car_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "content/countdown_chime.h"
#include "content/level_table.h"
#include "content/scenes.h"
#include "content/sounds.h"
#include "flow/scene_names.h"
#include "gameplay/collisiondetectionscript.h"
#include "gameplay/endlevel.h"
#include "gameplay/mission_ai.h"
#include "gameplay/newcheckpoint.h"
#include "platform/ads/ads_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/synth_source.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "platform/vehicle/car_controller.h"
#include "state/preferences.h"
#include "state/selected_mode.h"
#include "support/case_name.h"
#include "support/waveform.h"
#include "support/world.h"

namespace pitlane::testing {
namespace {

constexpr int kRate = 44100;

// What a source sounds like with its current settings: a second of it, settled.
std::vector<float> listen(const SynthSource& source) {
  // One second is 44100 samples, and the first 22050 are dropped so that the start of a fresh
  // voice does not colour the pitch or loudness. The patch and volume are read once, so the result
  // is a snapshot of the source at this moment. The gain from audible_gain() is not applied here,
  // which is why the tests of silence ask for that separately.
  std::vector<float> out(kRate, 0.0f);
  synth::VoiceState state;
  synth::render(source.patch, state, source.volume, out.data(), kRate, kRate);
  return {out.begin() + kRate / 2, out.end()};
}

// A car with its sounds, settled on a large floor; a wall stands far ahead.
class CarSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    world->build([&] {
      GameObject& floor = world->create_object("Road");
      // The box is 1 m thick and centred at -0.5, which puts the road surface at height 0. The car
      // starts 1 m up and drops onto it.
      floor.transform().set_position({0, -0.5f, 0});
      floor.add_component<BoxCollider>().size = {600, 1, 600};
      GameObject& wall = world->create_object("Wall");
      wall.transform().set_position({0, 2, 60});
      // The wall is 1 m deep around z = 60, so its near face is at 59.5, straight ahead of a car
      // that starts at z = 0.
      wall.add_component<BoxCollider>().size = {40, 4, 1};
      car_object = &world->create_object("CarNumber1");
      car_object->set_tag("Car");
      car_object->transform().set_position({0, 1.0f, 0});
      car = &car_object->add_component<CarController>();
      // Keeps player input out of it, so the car obeys only the set_input calls of the test.
      car->player_input = false;
      audio = &car_object->add_component<CarAudio>();
    });
    // The drop onto the road has to be over before a test starts, or the landing would disturb the
    // revs, the slip and the impact count.
    world.run_seconds(1.5);
  }

  // SetUp adds no Rigidbody by name, so this relies on the car's other components having brought
  // one.
  Rigidbody& body() { return *car_object->get_component<Rigidbody>(); }

  World world;
  GameObject* car_object = nullptr;
  CarController* car = nullptr;
  CarAudio* audio = nullptr;
};

TEST_F(CarSounds, TheEngineNotesPitchIsTwoFiringsPerTurnAndRisesWithTheRevs) {
  ASSERT_TRUE(audio->engine);
  const float idle_rpm = audio->rpm();
  EXPECT_NEAR(idle_rpm, audio->idle_rpm, 50.0f) << "standing still, foot off";
  const double idle_hz = fundamental_hz(listen(*audio->engine), kRate);
  // Two firings per turn means revs per second times two: 900 rpm is 15 turns a second and so a 30
  // Hz note. The tolerance is 3% of the measured pitch.
  EXPECT_NEAR(idle_hz, idle_rpm / 60.0 * 2.0, idle_hz * 0.03);

  car->set_input(1, 0, 0);
  ASSERT_TRUE(world.run_until([&] { return car->speed_kmh() > 30.0f; }, 10.0));
  // The pause lets the revs catch up with the wheels, so that the rpm read next and the patch
  // rendered after it belong to a steady state.
  world.run_seconds(0.3);
  const float driving_rpm = audio->rpm();
  const double driving_hz = fundamental_hz(listen(*audio->engine), kRate);
  EXPECT_GT(driving_rpm, idle_rpm * 2.5f);
  EXPECT_NEAR(driving_hz, driving_rpm / 60.0 * 2.0, driving_hz * 0.03);
  EXPECT_LE(driving_rpm, audio->redline_rpm);
}

TEST_F(CarSounds, RevsFollowTheWheelsWithinAGearAndDropWhenItChangesUp) {
  car->set_input(1, 0, 0);
  // Both readings, above 22 and above 33 km/h, have to fall in first gear. The gear is asserted at
  // each one, since a change between them would break the proportion being checked.
  ASSERT_TRUE(world.run_until([&] { return car->speed_kmh() > 22.0f; }, 10.0));
  ASSERT_EQ(audio->gear(), 1);
  world.run_seconds(0.3);  // the revs settle onto the wheels
  const float rpm_a = audio->rpm();
  const float kmh_a = car->speed_kmh();
  ASSERT_TRUE(world.run_until([&] { return car->speed_kmh() > 33.0f; }, 10.0));
  world.run_seconds(0.2);
  ASSERT_EQ(audio->gear(), 1);
  // In one gear the engine turns with the wheels: revs in proportion to the speed (the revs
  // lag the wheels a little while accelerating).
  EXPECT_NEAR(audio->rpm() / rpm_a, car->speed_kmh() / kmh_a, 0.12);
  float before_shift = 0;
  ASSERT_TRUE(world.run_until(
      [&] {
        // Overwritten at each check while first gear holds, so it ends up as the last revs seen
        // before the change. If they were 5000, second gear has to settle below 4000.
        if (audio->gear() == 1) before_shift = audio->rpm();
        return audio->gear() == 2;
      },
      10.0));
  world.run_seconds(0.5);
  EXPECT_LT(audio->rpm(), before_shift * 0.8f) << "second gear turns the engine slower";
}

TEST_F(CarSounds, TheEngineIsLouderOnThrottleAndSilentWhileTimeStandsStill) {
  // Loudness is compared as ratios within one run, so the test does not depend on the absolute
  // volume of the patch. An idle level of 0.1 would require more than 0.2 under throttle.
  const double idle = rms(listen(*audio->engine));
  car->set_input(1, 0, 0);
  world.run_seconds(0.5);
  const double pulling = rms(listen(*audio->engine));
  EXPECT_GT(pulling, idle * 2.0);
  car->set_input(0, 0, 0);
  world.run_seconds(0.5);
  const double coasting = rms(listen(*audio->engine));
  EXPECT_LT(coasting, pulling * 0.6) << "lifting off quietens it at once, though the revs stay up";

  world->set_time_scale(0);
  // The gain is read after a frame because the audio needs an update to notice the new time scale.
  // The same goes for the return to normal below.
  world.frame();
  EXPECT_EQ(audio->engine->audible_gain(), 0.0f);
  EXPECT_EQ(audio->squeal->audible_gain(), 0.0f);
  world->set_time_scale(1);
  world.frame();
  EXPECT_GT(audio->engine->audible_gain(), 0.0f);
}

struct SquealCase {
  const char* name;
  // Leaves the car in the state to be judged. The test reads the squeal as soon as this returns,
  // so a slide must still be going on at that point.
  std::function<void(CarController&, Rigidbody&, World&)> drive;
  bool squeals;
};

// The parameter is added to the CarSounds fixture, so each case starts with a newly built, settled
// car and no slide carries over from the case before.
class Squeal : public CarSounds, public ::testing::WithParamInterface<SquealCase> {};

TEST_P(Squeal, OnlyWhenTheTyresSlide) {
  GetParam().drive(*car, body(), world);
  // Compares two truth values: a gain above 0.05 counts as squealing, and that has to match the
  // case in both directions.
  EXPECT_EQ(audio->squeal->audible_gain() > 0.05f, GetParam().squeals)
      << "slip " << audio->slip() << " m/s, gain " << audio->squeal->audible_gain();
  // The gain alone could be right while the patch makes no sound, so the rendered waveform is
  // measured as well. The limits 0.02 and 0.01 leave a gap between heard and silent.
  const double level = rms(listen(*audio->squeal));
  if (GetParam().squeals) {
    EXPECT_GT(level, 0.02);
  } else {
    EXPECT_LT(level, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(Driving, Squeal,
                         ::testing::Values(SquealCase{"StandingStill",
                                                      [](CarController&, Rigidbody&, World& w) { w.run_seconds(0.5); },
                                                      false},
                                           SquealCase{"StraightAhead",
                                                      [](CarController& c, Rigidbody&, World& w) {
                                                        c.set_input(1, 0, 0);
                                                        w.run_seconds(3.0);
                                                      },
                                                      false},
                                           SquealCase{"GentleBend",
                                                      [](CarController& c, Rigidbody&, World& w) {
                                                        // Builds up a modest speed in a straight line first,
                                                        // so the small steering input that follows is a bend
                                                        // taken at a rolling pace.
                                                        c.set_input(0.4f, 0, 0);
                                                        w.run_seconds(2.0);
                                                        c.set_input(0.3f, 0.15f, 0);
                                                        w.run_seconds(0.5);
                                                      },
                                                      false},
                                           SquealCase{"SlidingSideways",
                                                      [](CarController&, Rigidbody& b, World& w) {
                                                        // The car faces along z, so a velocity along x is
                                                        // pure sideways motion: 9 m/s, about 32 km/h, with
                                                        // no forward part.
                                                        b.set_velocity({9, 0, 0});
                                                        // Only two steps, because the tyres soon scrub off
                                                        // the sideways speed and the squeal would fade with
                                                        // it.
                                                        w.run_fixed_steps(2);
                                                      },
                                                      true},
                                           SquealCase{"LockedUnderHardBraking",
                                                      [](CarController& c, Rigidbody&, World& w) {
                                                        c.set_input(1, 0, 0);
                                                        w.run_seconds(3.0);
                                                        // Full brake with the throttle released, after three
                                                        // seconds of building speed. Three steps later the
                                                        // car is still moving fast enough for locked wheels
                                                        // to slide.
                                                        c.set_input(0, 0, 1);
                                                        w.run_fixed_steps(3);
                                                      },
                                                      true},
                                           SquealCase{"RearPairDraggedByTheHandbrake",
                                                      [](CarController& c, Rigidbody&, World& w) {
                                                        c.set_input(1, 0, 0);
                                                        w.run_seconds(3.0);
                                                        // Throttle and foot brake are both off, so any
                                                        // sliding comes from the handbrake alone.
                                                        c.set_input(0, 0, 0);
                                                        c.set_handbrake(true);
                                                        w.run_fixed_steps(3);
                                                      },
                                                      true}),
                         CaseName{});

TEST_F(CarSounds, ACountedHitAndAHardContactSoundButPlainDrivingDoesNot) {
  car->set_input(0.6f, 0, 0);
  world.run_seconds(1.5);
  EXPECT_EQ(audio->impacts(), 0) << "settling and pulling away are no crash";
  EXPECT_EQ(audio->impact->play_count(), 0);

  // The damage sensor counting a hit (a barrier's trigger).
  GameObject& sensor = world->create_object("DamageSensor", &car_object->transform());
  auto& damage = sensor.add_component<collisiondetectionscript>();
  // The sensor was created after the car had already started, so start() is run again to let the
  // audio find it.
  audio->start();  // as the scene's start would have found it
  // Writes the hit counter directly instead of staging a collision, so exactly one impact is
  // expected after the next frame.
  damage.limit = 1;
  world.frame();
  EXPECT_EQ(audio->impacts(), 1);
  EXPECT_TRUE(audio->impact->is_playing());

  // Into the wall at speed.
  world.run_seconds(0.5);
  car->set_input(1, 0, 0);
  // Ends when the car's centre passes z = 57, 2.5 m short of the wall's face, or when the car has
  // already been stopped. The half second after it lets the contact play out.
  ASSERT_TRUE(
      world.run_until([&] { return car_object->transform().position().z > 57.0f || car->speed_kmh() < 1.0f; }, 20.0));
  world.run_seconds(0.5);
  // At least two, not exactly two: the sensor's hit plus the wall, where a rebound may count
  // again.
  EXPECT_GE(audio->impacts(), 2);
  EXPECT_GE(audio->impact->play_count(), 2);
}

TEST_F(CarSounds, ACheckpointChimesAndTheGoalPlaysTheFinish) {
  // Makes a trigger box, gives it the component under test and reports the car entering it, with
  // no driving needed. The component goes on before the event is injected so that it is there when
  // the audio looks at the box.
  auto trigger = [&](const char* name, auto add) {
    GameObject& o = world->create_object(name);
    auto& box = o.add_component<BoxCollider>();
    box.is_trigger = true;
    add(o);
    world->service<PhysicsWorld>().inject_trigger_enter(*car_object->get_component<BoxCollider>(), box);
  };
  trigger("Checkpoint", [](GameObject& o) { o.add_component<NEWCHECKPOINT>(); });
  EXPECT_EQ(audio->chime->play_count(), 1);
  // This compares clip pointers, so it depends on the sound function returning the same clip
  // object each time it is called.
  EXPECT_EQ(audio->chime->clip, content::sounds::checkpoint_chime());
  trigger("Rock", [](GameObject&) {});
  EXPECT_EQ(audio->chime->play_count(), 1) << "other triggers are not chimed";
  trigger("Goal", [](GameObject& o) { o.add_component<endlevel>(); });
  // Play counts add up over the test: one for the checkpoint, none for the rock, one for the goal.
  // Both chimes share a source, so the clip shows which of them played last.
  EXPECT_EQ(audio->chime->play_count(), 2);
  EXPECT_EQ(audio->chime->clip, content::sounds::finish_chime());
}

TEST(CountdownChimeTest, BeepsThroughTheLastSecondsOnlyWhileTheCountdownShows) {
  World world;
  MissionAI* mission = nullptr;
  CountdownChime* chime = nullptr;
  GameObject* display = nullptr;
  world->build([&] {
    display = &world->create_object("TimerDisplay");
    // The text is a child of the display, so switching the display off further down hides the
    // countdown as well.
    Text& text = world->create_object("txtTimer", &display->transform()).add_component<Text>();
    GameObject& o = world->create_object("MissionAI");
    mission = &o.add_component<MissionAI>();  // Mission1: no countdown of its own
    mission->txtTimer = text;
    chime = &o.add_component<CountdownChime>();
  });
  world.frame();
  std::vector<int> beeped_at;
  // Runs past both ends of the beeping range: 14 to 11 must be silent, 10 to 0 must beep, and -1
  // and -2 must be silent again. Each value gets one frame.
  for (int t = 14; t >= -2; --t) {
    mission->timer = t;
    const int before = chime->beeps();
    world.frame();
    if (chime->beeps() > before) beeped_at.push_back(t);
  }
  EXPECT_EQ(beeped_at, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  // The last beep came at 0, so the source still holds the closing sound and not the ordinary
  // tick.
  EXPECT_EQ(chime->source->clip, content::sounds::countdown_end());

  display->set_active(false);
  const int before = chime->beeps();
  // These values all beeped while the display was visible, so silence now can only come from its
  // being hidden.
  for (int t = 5; t >= 0; --t) {
    mission->timer = t;
    world.frame();
  }
  EXPECT_EQ(chime->beeps(), before) << "a hidden countdown is silent";
}

// The bomb level as the game builds it: the car plants the bomb and, when the fuse has burnt,
// the explosion is heard.
TEST(BombSound, TheExplosionGoesOffWithTheBomb) {
  World world;
  content::register_scenes(world.rt());
  const content::LevelEntry* bomb_level = nullptr;
  for (const content::LevelEntry& e : content::builtin_level_table().levels) {
    if (e.mission == "Mission5" && bomb_level == nullptr) bomb_level = &e;
  }
  ASSERT_NE(bomb_level, nullptr);
  world->store().set_int("CarNumber1", 1);
  // Mode flags and level number are set before the scene loads, since the level is built from
  // them. One flag matches the table entry: for a mode 2 level m2 is true, m1 and m3 are false,
  // and the number goes into Levelm2.
  ModeFlags& flags = SelectedMode::get().begin_visit();
  flags.m1 = bomb_level->mode == 1;
  flags.m2 = bomb_level->mode == 2;
  flags.m3 = bomb_level->mode == 3;
  Preferences& prefs = Preferences::Instance();
  if (bomb_level->mode == 1) prefs.Level(bomb_level->number);
  if (bomb_level->mode == 2) prefs.Levelm2(bomb_level->number);
  if (bomb_level->mode == 3) prefs.Levelm3(bomb_level->number);
  world.load(scenes::kGamePlay);
  world.run_frames(2);
  // An advert open over the level is closed and the time scale is set back to 1, because the fuse
  // only burns while game time runs.
  if (AdsManager::instance().interstitial_showing()) AdsManager::instance().close_interstitial();
  world->set_time_scale(1);

  GameObject* car = world->find_with_tag("Car");
  GameObject* site = world->find("BombSite");
  ASSERT_NE(car, nullptr);
  ASSERT_NE(site, nullptr);
  ASSERT_NE(car->get_component<CarAudio>(), nullptr) << "the player's car has its sounds";
  world->service<PhysicsWorld>().inject_trigger_enter(*car->get_component<BoxCollider>(),
                                                      *site->get_component<BoxCollider>());
  // The explosion object appears when the fuse has burnt, so the wait allows the fuse time plus
  // two seconds. The assertion also guards the lookup below, which would otherwise dereference
  // null.
  ASSERT_TRUE(world.run_until([&] { return world->find("Explosion") != nullptr; }, MissionAI::kFuseSeconds + 2));
  auto* boom = world->find("Explosion")->get_component<AudioSource>();
  ASSERT_NE(boom, nullptr);
  EXPECT_TRUE(boom->is_playing());
  EXPECT_EQ(boom->clip, content::sounds::explosion());
}

TEST(OneShotSounds, EachEndsInSilenceStaysInRangeAndIsHeard) {
  struct Case {
    const char* name;
    std::shared_ptr<AudioClip> clip;
    float max_seconds;
  };
  const Case cases[] = {
      {"impact", content::sounds::impact(), 0.6f},         {"checkpoint", content::sounds::checkpoint_chime(), 1.0f},
      {"finish", content::sounds::finish_chime(), 2.0f},   {"tick", content::sounds::countdown_tick(), 0.3f},
      {"time up", content::sounds::countdown_end(), 1.5f}, {"explosion", content::sounds::explosion(), 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.clip->samples.empty());
    EXPECT_LE(c.clip->length_seconds(), c.max_seconds);
    float peak = 0;
    // The peak uses absolute values, so a swing to -0.8 counts as 0.8. Above 1.0 the clip would
    // leave the sample range, and below 0.1 it would hardly be heard.
    for (float s : c.clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.1f);
    // The last hundredth of a second, 441 samples at 44100 Hz. Its loudest sample must stay under
    // 0.01, since a clip cut off at a higher level ends in a click.
    const auto tail = c.clip->samples.end() - c.clip->sample_rate / 100;
    EXPECT_LT(std::fabs(*std::max_element(tail, c.clip->samples.end(),
                                          [](float a, float b) { return std::fabs(a) < std::fabs(b); })),
              0.01f);
  }
}

}  // namespace
}  // namespace pitlane::testing
