/*
 * Converts between a comma-separated list of names and the flags for what a measured frame leaves
 * out. from_environment fetches the list and hands it to parse, which tries each name against the
 * draw categories and then the switch table; names goes through both in the same order to write
 * the list back.
 */
#include "app/desktop/bench_skip.h"

#include <cstdlib>

namespace pitlane::app {

namespace {

// The switches that are not a draw category, in the header's order.
struct Switch {
  const char* name;
  bool BenchSkip::*flag;
};
// any, names and parse all loop over this table, so a switch missing here could be neither named
// in the list nor reported.
constexpr Switch kSwitches[] = {
    {"shadow", &BenchSkip::shadow},     {"shadow-lookup", &BenchSkip::shadow_lookup}, {"fog", &BenchSkip::fog},
    {"lighting", &BenchSkip::lighting}, {"textures", &BenchSkip::textures},
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The shadow pass has its own switch: leaving out its category alone would leave the lookups
// reading a map nobody drew.
bool is_own_category(DrawCategory c) { return c != DrawCategory::Shadow; }

}  // namespace

bool BenchSkip::any() const {
  for (const bool c : categories) {
    if (c) return true;
  }
  for (const Switch& s : kSwitches) {
    if (this->*s.flag) return true;
  }
  return false;
}

std::string BenchSkip::names() const {
  std::string out;
  auto add = [&out](std::string_view name) {
    if (!out.empty()) out += ',';
    out += name;
  };
  for (int i = 0; i < kDrawCategories; ++i) {
    const auto c = static_cast<DrawCategory>(i);
    if (is_own_category(c) && !draws(c)) add(category_name(c));
  }
  for (const Switch& s : kSwitches) {
    if (this->*s.flag) add(s.name);
  }
  return out;
}

BenchSkip BenchSkip::parse(std::string_view list, std::string& error) {
  BenchSkip skip;
  error.clear();
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = trimmed(list.substr(0, comma));
    // Without a comma the name was the whole rest, and emptying the list ends the loop.
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    // Doubled or trailing commas are harmless: "fog,,sky," gives two names.
    if (name.empty()) continue;
    bool known = false;
    for (int i = 0; i < kDrawCategories && !known; ++i) {
      const auto c = static_cast<DrawCategory>(i);
      if (is_own_category(c) && name == category_name(c)) {
        skip.categories[static_cast<std::size_t>(i)] = true;
        known = true;
      }
    }
    for (const Switch& s : kSwitches) {
      if (!known && name == s.name) {
        skip.*s.flag = true;
        known = true;
      }
    }
    // Only the first unknown name is reported; later ones are dropped without replacing it.
    if (!known && error.empty()) error = "unknown part to leave out: \"" + std::string(name) + "\"";
  }
  // The loop above cannot set this category by name, so the switch does it here; otherwise draws
  // would still answer true for Shadow.
  if (skip.shadow) skip.categories[static_cast<std::size_t>(DrawCategory::Shadow)] = true;
  return skip;
}

BenchSkip BenchSkip::from_environment(std::string& error) {
  const char* list = std::getenv(kVariable);  // NOLINT(concurrency-mt-unsafe): read once, before any thread
  if (list == nullptr) {
    error.clear();
    return {};
  }
  return parse(list, error);
}

}  // namespace pitlane::app
