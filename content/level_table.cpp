/*
 * Reads the level text line by line into LevelEntry records and hands them out by mode. One level
 * is open at a time: a level line opens it, the entry lines fill it, and end moves it into the
 * table. The first broken rule stops the parse, and the caller then gets an empty level list with
 * the error set. Once the text is read, the numbering is checked through the same sorted lookup
 * that callers use.
 */
#include "content/level_table.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pitlane::content {

namespace {

bool read_point(std::istringstream& in, GroundPoint& p) {
  if (!(in >> p.x >> p.z)) return false;
  return std::isfinite(p.x) && std::isfinite(p.z);
}

// True when only blanks are left, so extra words are refused: "goal 3 40 5" fails, and so does a #
// note after the numbers.
bool at_end(std::istringstream& in) {
  in >> std::ws;
  return in.eof();
}

bool known_theme(const std::string& name) { return name == "countryside" || name == "canyon" || name == "snowpass"; }

bool known_mission(const std::string& name) {
  // The length test comes first, so name[7] exists and "Mission12" is refused.
  return name.size() == 8 && name.rfind("Mission", 0) == 0 && name[7] >= '1' && name[7] <= '6';
}

}  // namespace

// The pointers lead into `levels`, so they hold only while the table lives and that vector is
// unchanged.
std::vector<const LevelEntry*> LevelTable::of_mode(int mode) const {
  std::vector<const LevelEntry*> out;
  for (const LevelEntry& l : levels) {
    if (l.mode == mode) out.push_back(&l);
  }
  std::sort(out.begin(), out.end(), [](const LevelEntry* a, const LevelEntry* b) { return a->number < b->number; });
  return out;
}

LevelTable parse_level_table(std::string_view text, std::string_view source) {
  LevelTable table;
  std::istringstream lines{std::string(text)};
  std::string raw;
  int line_no = 0;
  std::optional<LevelEntry> current;
  // A goal defaults to 0, 0, a legal point, so only this flag tells whether one was given.
  bool have_goal = false;
  auto fail = [&](const std::string& why) {
    table.levels.clear();
    // A rule about the whole table (line 0) names no line.
    table.error = std::string(source) + (line_no > 0 ? ":" + std::to_string(line_no) : std::string()) + ": " + why;
    return table;
  };

  while (std::getline(lines, raw)) {
    ++line_no;
    // With CRLF text, a \r left here would make a blank line an unknown entry and end up in
    // briefings.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const auto first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    std::istringstream in(raw.substr(first));
    std::string word;
    in >> word;

    if (word == "level") {
      if (current) return fail("level inside a level (missing end)");
      LevelEntry entry;
      if (!(in >> entry.mode >> entry.number) || !at_end(in)) return fail("level needs <mode> <number>");
      if (entry.mode < 1 || entry.mode > 3 || entry.number < 1) return fail("mode must be 1..3 and number at least 1");
      for (const LevelEntry& l : table.levels) {
        if (l.mode == entry.mode && l.number == entry.number) return fail("level listed twice");
      }
      current = std::move(entry);
      have_goal = false;
      continue;
    }
    if (!current) return fail("'" + word + "' outside a level block");
    LevelEntry& l = *current;
    GroundPoint p;
    if (word == "end") {
      if (!have_goal) return fail("level without a goal");
      // This empties the open entry, so the reset must follow before another level line can be
      // accepted.
      table.levels.push_back(std::move(l));
      current.reset();
    } else if (word == "mission") {
      if (!(in >> l.mission) || !at_end(in) || !known_mission(l.mission))
        return fail("mission needs Mission1..Mission6");
    } else if (word == "spawn") {
      if (!read_point(in, l.spawn) || !(in >> l.spawn_heading) || !at_end(in))
        return fail("spawn needs <x> <z> <heading>");
    } else if (word == "checkpoint" || word == "goal" || word == "obstacle" || word == "rock" || word == "soldier" ||
               word == "bomb") {
      if (!read_point(in, p) || !at_end(in)) return fail(word + " needs <x> <z>");
      if (word == "checkpoint")
        l.checkpoints.push_back(p);
      else if (word == "goal") {
        l.goal = p;
        have_goal = true;
      } else if (word == "obstacle")
        l.obstacles.push_back(p);
      else if (word == "rock")
        l.rocks.push_back(p);
      else if (word == "soldier")
        l.soldiers.push_back(p);
      else
        l.bomb = p;
    } else if (word == "world") {
      if (!(in >> l.theme >> l.length) || !known_theme(l.theme) || !std::isfinite(l.length) || l.length < 0 ||
          l.length > 20000)
        return fail("world needs <countryside|canyon|snowpass> <length in metres, 0..20000> [seed]");
      // The seed is optional: it is read only if something follows the length, and then it must be
      // the last word.
      if (!at_end(in) && (!(in >> l.seed) || !at_end(in))) return fail("world seed must be a whole number");
    } else if (word == "briefing") {
      std::string rest;
      std::getline(in >> std::ws, rest);
      if (rest.empty()) return fail("briefing needs a text");
      l.briefing = rest;
    } else {
      return fail("unknown entry '" + word + "'");
    }
  }
  if (current) return fail("last level has no end");

  // Every mode's levels must run 1..N without gaps: level N is element N-1 of its arrays.
  for (int mode = 1; mode <= 3; ++mode) {
    auto of = table.of_mode(mode);
    for (std::size_t i = 0; i < of.size(); ++i) {
      // Numbers are sorted, unique and at least 1, so the first mismatch is the gap: with 1, 2, 4,
      // index 2 holds 4 and level 3 is reported. A mode without levels passes.
      if (of[i]->number != static_cast<int>(i) + 1) {
        line_no = 0;
        return fail("mode " + std::to_string(mode) + " has no level " + std::to_string(i + 1));
      }
    }
  }
  return table;
}

const LevelTable& builtin_level_table() {
  // Parsed once, on the first call; a malformed text shows only in the table's `error`.
  static const LevelTable table = parse_level_table(builtin_level_text());
  return table;
}

}  // namespace pitlane::content
