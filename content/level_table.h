#pragma once
// The level table: every level of every mode as data (content/levels.txt, built into the
// game). The "GamePlay" builder turns each entry into a level root with its track, checkpoint
// chain, goal, hazards and mission, so levels are edited in the table, not in code.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pitlane::content {

// A point on the ground plane, in metres: x to the right, z forward.
struct GroundPoint {
  float x = 0;
  float z = 0;
};

struct LevelEntry {
  int mode = 1;                      // 1..3
  int number = 1;                    // 1-based within its mode
  std::string mission = "Mission1";  // the Mission enum name
  GroundPoint spawn;
  float spawn_heading = 0;               // degrees about the up axis; 0 faces +z
  std::vector<GroundPoint> checkpoints;  // in the order they are revealed
  GroundPoint goal;
  std::vector<GroundPoint> obstacles;  // barriers that count as hits
  std::vector<GroundPoint> rocks;      // a rock trigger with its rock above the road
  std::vector<GroundPoint> soldiers;   // targets of the kill missions
  std::optional<GroundPoint> bomb;     // where the bomb is planted (Mission5)
  std::string briefing;
  // What the world generator needs ('world <theme> <length> [seed]'). theme: "countryside",
  // "canyon" or "snowpass"; empty: the mode's own. length: metres of road from the spawn to the
  // goal, the level's points spread out to it; 0: as the points lie. seed: the scenery's layout.
  std::string theme;
  float length = 0;
  unsigned seed = 0;
};

struct LevelTable {
  std::vector<LevelEntry> levels;
  std::string error;  // "SOURCE:LINE: ..." when the text is malformed; levels is then empty

  // The levels of one mode in level order.
  [[nodiscard]] std::vector<const LevelEntry*> of_mode(int mode) const;
};

// `source` names the text in errors: the file it came from, or "levels" for the built-in table.
LevelTable parse_level_table(std::string_view text, std::string_view source = "levels");
// The table built into the game.
const LevelTable& builtin_level_table();
std::string_view builtin_level_text();

}  // namespace pitlane::content
