/*
 * Tests when a synthesized sound source contributes to the mix. Each case starts with a source
 * that is playing by default, applies one change to the source or the runtime, runs a frame and
 * reads the audible gain. The result is either the full gain or exactly zero, so being stopped,
 * muted, disabled, hidden or paused leaves nothing behind.
 */
#include "platform/audio/synth_source.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/runtime.h"
#include "support/case_name.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::World;

// One change and whether the source is still heard after it. The change receives the runtime as
// well, because the listener pause and the time scale belong to it and not to the source.
struct HeardCase {
  const char* name;
  std::function<void(SynthSource&, Runtime&)> change;
  bool heard;
};

class SynthSourceHeard : public ::testing::TestWithParam<HeardCase> {};

TEST_P(SynthSourceHeard, TheMixHearsItOnlyWhilePlayingAndNotHeldBack) {
  World world;
  GameObject& car = world->create_object("Car");
  auto& source = car.add_component<SynthSource>();
  source.patch.gain = 0.5f;
  source.volume = 0.8f;
  // The source starts during this frame, and the check below makes sure that a silent result later
  // comes from the change and not from a source that never played.
  world.frame();
  ASSERT_TRUE(source.is_playing()) << "plays from the start by default";
  GetParam().change(source, world.rt());
  world.frame();
  if (GetParam().heard) {
    // The patch gain and the source volume multiply: 0.5 times 0.8 is 0.4.
    EXPECT_FLOAT_EQ(source.audible_gain(), 0.4f);
  } else {
    EXPECT_EQ(source.audible_gain(), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, SynthSourceHeard,
    ::testing::Values(HeardCase{"Playing", [](SynthSource&, Runtime&) {}, true},
                      HeardCase{"Stopped", [](SynthSource& s, Runtime&) { s.stop(); }, false},
                      HeardCase{"Muted", [](SynthSource& s, Runtime&) { s.mute = true; }, false},
                      HeardCase{"Disabled", [](SynthSource& s, Runtime&) { s.set_enabled(false); }, false},
                      HeardCase{"DisabledAndEnabledAgain",
                                [](SynthSource& s, Runtime&) {
                                  s.set_enabled(false);
                                  // Enabling the source again is enough to make it heard, with no
                                  // separate call to play.
                                  s.set_enabled(true);
                                },
                                true},
                      HeardCase{"ObjectHidden", [](SynthSource& s, Runtime&) { s.game_object().set_active(false); },
                                false},
                      HeardCase{"ListenerPaused", [](SynthSource&, Runtime& rt) { rt.set_audio_paused(true); }, false},
                      HeardCase{"IgnoresTheListenerPause",
                                [](SynthSource& s, Runtime& rt) {
                                  s.ignore_listener_pause = true;
                                  rt.set_audio_paused(true);
                                },
                                true},
                      HeardCase{"TimeStopped", [](SynthSource&, Runtime& rt) { rt.set_time_scale(0); }, true}),
    testing::CaseName{});

}  // namespace
}  // namespace pitlane
