// Layering, checked: every #include in src/, content/ and app/ against the allowed edges.
//   engine      knows only itself (no package, no game);
//   packages    know the engine and the packages they build on;
//   game        (state/ and the game folders) knows the engine, the packages, state/ and the
//               shared scene names; a game folder knows no other game folder;
//   content     knows the game;
//   app         knows all; nothing knows app.
// Besides, the physics module's native handles (physics_native.h) reach only the .cpp files of
// other packages, and SDL, GL, Bullet, curl and SQLite headers only .cpp files of src/platform
// and the front end in app/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers a path can belong to. External is the remainder: paths outside src/, content/ and
// app/, and files lying directly in src/.
enum class Kind { Engine, Package, State, SceneNames, Game, Content, App, External };

struct Layer {
  Kind kind;
  // Filled for packages too, but violation() compares it only for game and state files.
  std::string folder;  // the package or game folder ("physics", "menus"); empty otherwise
};

// A path under the project root ("src/menus/x.cpp", "content/scenes.cpp").
Layer layer_of(const std::string& path) {
  // Yields the nth component, counted from 0, only if a slash follows it, so a file name is never
  // taken for a folder. For "src/platform/engine/log.h" part(1) is "platform" and part(2) is
  // "engine"; for "src/x.h" part(1) is empty.
  auto part = [&](std::size_t n) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
      start = path.find('/', start);
      if (start == std::string::npos) return std::string();
      ++start;
    }
    const std::size_t end = path.find('/', start);
    return end == std::string::npos ? std::string() : path.substr(start, end - start);
  };
  if (path.starts_with("app/")) return {Kind::App, {}};
  if (path.starts_with("content/")) return {Kind::Content, {}};
  if (!path.starts_with("src/")) return {Kind::External, {}};
  const std::string top = part(1);
  if (top == "platform") {
    const std::string pkg = part(2);
    return pkg == "engine" ? Layer{Kind::Engine, {}} : Layer{Kind::Package, pkg};
  }
  if (top == "state") return {Kind::State, {}};
  if (top == "scenes") return {Kind::SceneNames, {}};
  // A file lying directly in src/ has no folder to judge it by.
  if (top.empty()) return {Kind::External, {}};
  // Only the top folder counts, so src/gameplay/ambient/uv_scroll.h belongs to "gameplay" like the
  // files above it.
  return {Kind::Game, top};
}

// Where a quoted include points: paths are relative to src/ or, for content/ and app/, to the
// project root.
std::string resolve(const std::string& include) {
  // The text alone decides: "state/keys.h" becomes "src/state/keys.h" whether or not such a file
  // exists, and the including file's own folder is not tried.
  if (include.starts_with("content/") || include.starts_with("app/") || include.starts_with("tests/")) return include;
  return "src/" + include;
}

bool is_third_party_platform_header(const std::string& system_include) {
  // Anchored at the start, so it matches on prefixes: "SDL.h" and "SDL2/SDL.h" both match, as does
  // "btBulletDynamicsCommon.h" through bt and a capital, while "string" does not.
  static const std::regex banned(R"(^(SDL2?/|SDL[._]|epoxy/|GL/|bt[A-Z]|Bullet|LinearMath/|curl/|sqlite3))");
  return std::regex_search(system_include, banned);
}

// Why `from` may not include `include` (quoted, or <system> when `system`), or nothing.
std::optional<std::string> violation(const std::string& from, const std::string& include, bool system) {
  const Layer a = layer_of(from);
  const bool cpp = from.ends_with(".cpp");
  if (system) {
    if (!is_third_party_platform_header(include)) return std::nullopt;
    // App files may use these headers in a .h as well; the engine and the packages only in a .cpp,
    // so that their headers pass none of them on to includers.
    const bool allowed = a.kind == Kind::App || (cpp && (a.kind == Kind::Engine || a.kind == Kind::Package));
    if (allowed) return std::nullopt;
    return "a third-party header outside the .cpp files of src/platform and app/";
  }
  const std::string target = resolve(include);
  const Layer b = layer_of(target);
  // Has to come before the switch, which would let a package header through as an ordinary
  // package-to-package include. car_controller.cpp passes here and car_controller.h is refused,
  // and so are engine and app files.
  if (target == "src/platform/physics/physics_native.h") {
    if (cpp && (a.kind == Kind::Package)) return std::nullopt;
    return "the native physics handles reach only the .cpp files of packages";
  }
  // Tested ahead of the switch so that one reason covers all the layers outside app/, including
  // External, which the switch would let pass.
  if (b.kind == Kind::App && a.kind != Kind::App) return "nothing knows app/";
  switch (a.kind) {
    case Kind::Engine:
      if (b.kind == Kind::Engine || b.kind == Kind::External) return std::nullopt;
      return "the engine knows no package and no game";
    case Kind::Package:
      if (b.kind == Kind::Engine || b.kind == Kind::Package || b.kind == Kind::External) return std::nullopt;
      return "a package knows only the engine and other packages";
    case Kind::SceneNames:
      if (b.kind == Kind::SceneNames || b.kind == Kind::External) return std::nullopt;
      return "the scene names know nothing";
    case Kind::State:
    case Kind::Game: {
      // State has an empty folder, so two state files always match; two game files match only
      // within one top folder.
      const bool same = a.kind == b.kind && a.folder == b.folder;
      const bool below = b.kind == Kind::Engine || b.kind == Kind::Package || b.kind == Kind::State ||
                         b.kind == Kind::SceneNames || b.kind == Kind::External;
      if (same || below) return std::nullopt;
      return "a game folder knows the engine, packages, state/ and the scene names, not another game folder";
    }
    case Kind::Content:
      if (b.kind != Kind::App) return std::nullopt;
      return "content knows the game, not app/";
    case Kind::App:
    case Kind::External:
      return std::nullopt;
  }
  // Each enumerator returns inside the switch; this return keeps the function from running off its
  // end for other values.
  return std::nullopt;
}

// One include to judge: the including path, the included text, whether it was in angle brackets,
// and the verdict expected. The paths are only parsed, never opened.
struct EdgeCase {
  const char* name;
  const char* from;
  const char* include;
  bool system;
  bool allowed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in EdgeCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class IncludeRules : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(IncludeRules, EdgeIsJudgedAsTheLayeringSays) {
  const EdgeCase c = GetParam();
  const auto why = violation(c.from, c.include, c.system);
  // Streams the reason when a case is refused against expectation, so the rule that fired can be
  // read off.
  EXPECT_EQ(!why.has_value(), c.allowed) << (why ? *why : "allowed");
}

INSTANTIATE_TEST_SUITE_P(
    Edges, IncludeRules,
    ::testing::Values(
        EdgeCase{"EngineToEngine", "src/platform/engine/runtime.cpp", "platform/engine/log.h", false, true},
        EdgeCase{"EngineToPackage", "src/platform/engine/runtime.cpp", "platform/physics/physics_world.h", false,
                 false},
        EdgeCase{"EngineToGame", "src/platform/engine/runtime.h", "state/preferences.h", false, false},
        EdgeCase{"PackageToEngine", "src/platform/ui/button.cpp", "platform/engine/runtime.h", false, true},
        EdgeCase{"PackageToPackage", "src/platform/ads/ads_manager.cpp", "platform/ui/button.h", false, true},
        EdgeCase{"PackageToGame", "src/platform/ads/ads_manager.cpp", "menus/car_selection.h", false, false},
        EdgeCase{"GameToPackage", "src/menus/shiny.cpp", "platform/tween/tweens.h", false, true},
        EdgeCase{"GameToState", "src/gameplay/game_manager.cpp", "state/preferences.h", false, true},
        EdgeCase{"GameToSceneNames", "src/gameplay/game_manager.cpp", "scenes/scene_names.h", false, true},
        EdgeCase{"GameToOwnFolder", "src/gameplay/ambient/uv_scroll.cpp", "gameplay/ambient/uv_scroll.h", false, true},
        EdgeCase{"GameToOtherGameFolder", "src/gameplay/game_manager.cpp", "menus/level_selection.h", false, false},
        EdgeCase{"GameToFlowsOldSceneNames", "src/menus/main_menu_ui.cpp", "flow/scene_names.h", false, false},
        EdgeCase{"StateToGame", "src/state/preferences.cpp", "gameplay/game_manager.h", false, false},
        EdgeCase{"ContentToGame", "content/scenes.cpp", "menus/car_selection.h", false, true},
        EdgeCase{"ContentToApp", "content/scenes.cpp", "app/script.h", false, false},
        EdgeCase{"GameToApp", "src/menus/shiny.cpp", "app/script.h", false, false},
        EdgeCase{"AppToAll", "app/main.cpp", "content/scenes.h", false, true},
        EdgeCase{"NativePhysicsInAPackageCpp", "src/platform/vehicle/car_controller.cpp",
                 "platform/physics/physics_native.h", false, true},
        EdgeCase{"NativePhysicsInAPackageHeader", "src/platform/vehicle/car_controller.h",
                 "platform/physics/physics_native.h", false, false},
        EdgeCase{"NativePhysicsInTheGame", "src/gameplay/rockfall.cpp", "platform/physics/physics_native.h", false,
                 false},
        EdgeCase{"BulletInAPackageCpp", "src/platform/physics/physics_world.cpp", "btBulletDynamicsCommon.h", true,
                 true},
        EdgeCase{"BulletInAPackageHeader", "src/platform/physics/physics_world.h", "btBulletDynamicsCommon.h", true,
                 false},
        EdgeCase{"SdlInTheGame", "src/menus/shiny.cpp", "SDL.h", true, false},
        EdgeCase{"SqliteInTheEngineCpp", "src/platform/engine/store.cpp", "sqlite3.h", true, true},
        EdgeCase{"CurlInContent", "content/scenes.cpp", "curl/curl.h", true, false},
        EdgeCase{"SdlInTheFrontEnd", "app/desktop/desktop_frontend.h", "SDL.h", true, true},
        EdgeCase{"StandardLibraryAnywhere", "src/state/preferences.h", "string", true, true}),
    [](const ::testing::TestParamInfo<EdgeCase>& p) { return std::string(p.param.name); });

TEST(IncludeRules, EveryIncludeOfTheTreeFollowsTheLayering) {
  const fs::path root = PITLANE_SOURCE_DIR;
  // Group 1 is the opening bracket or quote and group 2 the path. A line that starts as a comment
  // does not match, but an include inside a disabled #if block does, since lines are read as plain
  // text.
  static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
  std::vector<std::string> faults;
  std::size_t files = 0;
  for (const char* top : {"src", "content", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      ++files;
      // generic_string() gives forward slashes on any platform, which layer_of() splits on.
      const std::string from = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        if (const auto why = violation(from, m[2].str(), m[1].str() == "<")) {
          // Faults are gathered rather than reported one by one, so a single run lists them all,
          // as in "src/menus/shiny.cpp:3: app/script.h (nothing knows app/)".
          faults.push_back(from + ":" + std::to_string(number) + ": " + m[2].str() + " (" + *why + ")");
        }
      }
    }
  }
  // A walk that found nothing would leave the fault list empty and pass, so the file count is
  // checked too.
  EXPECT_GT(files, 100u) << "the walk found the tree at " << root;
  std::string list;
  for (const auto& f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " includes break the layering:" << list;
}

}  // namespace
