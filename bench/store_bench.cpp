// The store's save: the progress record's save (12 keys in one SQLite transaction, WAL,
// synchronous=FULL) beside the simplest durable alternative, write + fsync + rename of a small
// file. Both touch the disk of the machine they run on: read them side by side.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/engine/runtime.h"
#include "state/preferences.h"

namespace pitlane {
namespace {

std::filesystem::path bench_dir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("pitlane-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_PreferencesSave(benchmark::State& state) {
  const auto dir = bench_dir("prefs");
  {
    RuntimeOptions o;
    o.data_dir = dir;
    Runtime rt(o);
    rt.add_module_on_first_use<Preferences>();
    Preferences& prefs = rt.module<Preferences>();
    const std::size_t saves = rt.store().save_count();
    int v = 0;
    // Each write of a value saves the whole record: 12 upserts, one commit.
    for (auto _ : state) prefs.RateUs(++v);
    state.counters["commits"] = static_cast<double>(rt.store().save_count() - saves);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PreferencesSave)->Unit(benchmark::kMicrosecond);

// The same twelve values as text, written to a new file, fsynced, renamed over the old one.
void BM_WriteFsyncRename(benchmark::State& state) {
  const auto dir = bench_dir("file");
  const std::string tmp = (dir / "prefs.tmp").string();
  const std::string path = (dir / "prefs.txt").string();
  int v = 0;
  for (auto _ : state) {
    std::string text;
    for (int k = 0; k < 12; ++k) text += "key" + std::to_string(k) + "=" + std::to_string(++v) + "\n";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0) {
      state.SkipWithError("write failed");
      if (fd >= 0) ::close(fd);
      break;
    }
    ::close(fd);
    std::filesystem::rename(tmp, path);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
      ::fsync(dfd);  // the rename itself is durable only once the directory is
      ::close(dfd);
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteFsyncRename)->Unit(benchmark::kMicrosecond);

// Reads and writes that stay in memory until a save: what the game pays per Coins update.
void BM_StoreSetAndGet(benchmark::State& state) {
  RuntimeOptions o;
  o.memory_store = true;
  Runtime rt(o);
  Store& s = rt.store();
  int v = 0;
  for (auto _ : state) {
    s.set_int("Coins", ++v);
    benchmark::DoNotOptimize(s.get_int("Coins"));
  }
}
BENCHMARK(BM_StoreSetAndGet)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace pitlane

BENCHMARK_MAIN();
