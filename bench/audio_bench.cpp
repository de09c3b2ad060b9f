// Cost of the sound device's work: one block of the mix as the device thread asks for it,
// with what a race plays at once (the engine and the tyres synthesized, the music and a crash
// from clips), and whether it allocates (it must not: it runs on the device's thread).

#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "app/desktop/audio_mixer.h"
#include "content/sounds.h"
#include "platform/audio/audio_clip.h"

namespace pitlane {
namespace {

void BM_MixDeviceBlock(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  app::AudioMixer mixer;
  mixer.set_sample_rate(44100);
  std::vector<app::AudioMixer::Voice> clips(2);
  clips[0].key = 1;
  clips[0].clip = AudioClip::tone("music", 220, 4.0f, 0.2f);
  clips[0].loop = true;
  clips[1].key = 2;
  clips[1].clip = content::sounds::impact();
  clips[1].loop = true;
  mixer.set_voices(clips);
  std::vector<app::AudioMixer::SynthVoice> synths(2);
  synths[0].key = 3;
  synths[0].patch = content::sounds::engine();
  synths[0].patch.frequency = 150;
  synths[0].patch.gain = 0.3f;
  synths[1].key = 4;
  synths[1].patch = content::sounds::squeal();
  synths[1].patch.gain = 0.2f;
  mixer.set_synth_voices(synths);
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  mixer.mix(out.data(), frames);
  const std::size_t before = bench::g_allocations;
  for (auto _ : state) {
    mixer.mix(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
  }
  const auto allocations = static_cast<double>(bench::g_allocations - before);
  state.counters["allocs_per_block"] = benchmark::Counter(allocations / static_cast<double>(state.iterations()));
  // How much of the block's own playing time the mix takes.
  state.counters["audio_seconds_per_block"] = static_cast<double>(frames) / 44100.0;
}
BENCHMARK(BM_MixDeviceBlock)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pitlane

BENCHMARK_MAIN();
