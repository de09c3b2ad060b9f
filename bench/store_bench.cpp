// The store's save: the progress record's save (12 keys in one SQLite transaction, WAL,
// synchronous=FULL) beside the simplest durable alternative, write + fsync + rename of a small
// file + fsync of its folder. Both touch the disk of the machine they run on, so
// BM_SaveVsFsyncProbe runs them in turns in one loop and reports the ratio of their medians:
// the figure to compare across machines.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "state/preferences.h"

namespace pitlane {
namespace {

// Under $PITLANE_BENCH_DIR when set (a tmpfs there leaves only the software's own cost), else
// the temporary directory.
std::filesystem::path bench_dir(const char* name) {
  const char* base = std::getenv("PITLANE_BENCH_DIR");
  auto dir = (base != nullptr && *base != '\0' ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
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

// The same twelve values as text, written to a new file, fsynced, renamed over the old one, and
// the folder fsynced (the rename itself is durable only once the folder is). False on failure.
bool write_fsync_rename(const std::filesystem::path& dir, int& v) {
  const std::string tmp = (dir / "prefs.tmp").string();
  const std::string path = (dir / "prefs.txt").string();
  std::string text;
  for (int k = 0; k < 12; ++k) text += "key" + std::to_string(k) + "=" + std::to_string(++v) + "\n";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) return false;
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd < 0) return false;
  const bool synced = ::fsync(dfd) == 0;
  ::close(dfd);
  return synced;
}

void BM_WriteFsyncRename(benchmark::State& state) {
  const auto dir = bench_dir("file");
  int v = 0;
  for (auto _ : state) {
    if (!write_fsync_rename(dir, v)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteFsyncRename)->Unit(benchmark::kMicrosecond);

double median(std::vector<double> xs) {
  if (xs.empty()) return 0;
  std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(xs.size() / 2), xs.end());
  return xs[xs.size() / 2];
}

// The record's save and the file probe in turns, on the same disk at the same moments: what
// the disk does to one it does to the other. Reports both medians and their ratio.
void BM_SaveVsFsyncProbe(benchmark::State& state) {
  const auto dir = bench_dir("ratio");
  const auto file_dir = dir / "file";
  std::filesystem::create_directories(file_dir);
  std::vector<double> save_us;
  std::vector<double> probe_us;
  {
    RuntimeOptions o;
    o.data_dir = dir / "store";
    Runtime rt(o);
    Preferences& prefs = Preferences::Instance();
    int rate = 0;
    int v = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      prefs.RateUs(++rate);
      const auto t1 = Clock::now();
      if (!write_fsync_rename(file_dir, v)) {
        state.SkipWithError("write failed");
        break;
      }
      const auto t2 = Clock::now();
      save_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      probe_us.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    if (rt.store().has_pending()) state.SkipWithError("a save failed");
  }
  const double save = median(save_us);
  const double probe = median(probe_us);
  state.counters["save_us"] = save;
  state.counters["probe_us"] = probe;
  state.counters["ratio"] = probe > 0 ? save / probe : 0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveVsFsyncProbe)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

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
