/*
 * Turns the text of the car table into rows and rates a car against the best of a table. The
 * parser reads line by line and fills one open block at a time; a block becomes a row only at its
 * end line. The first fault drops the rows read so far and leaves a message with the line number,
 * so a failed parse never yields a partial table.
 */
#include "content/car_table.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pitlane::content {

namespace {

// Infinity passes v > 0, so it needs the separate test.
bool finite_positive(float v) { return std::isfinite(v) && v > 0; }

// Each numeric field: where it goes and whether 0 is allowed (only the price may be 0).
struct NumberField {
  const char* key;
  float CarSpec::*member;
};
// An entry's index is also its bit in the parser's seen mask, so a new entry becomes required in
// every block without further change.
constexpr NumberField kNumbers[] = {
    {"mass", &CarSpec::mass},           {"engine_force", &CarSpec::engine_force},
    {"top_speed", &CarSpec::top_speed}, {"grip", &CarSpec::grip},
    {"brake", &CarSpec::brake},         {"drag", &CarSpec::drag},
};

// True when only blanks are left. It asks for eof, not for success, because skipping blanks at the
// very end may set the fail bit.
bool at_end(std::istringstream& in) {
  in >> std::ws;
  return in.eof();
}

}  // namespace

CarTable parse_car_table(std::string_view text) {
  CarTable table;
  std::istringstream lines{std::string(text)};
  std::string raw;
  int line_no = 0;
  bool open = false;
  int seen = 0;  // bit per numeric field given in the open block
  CarSpec car;
  auto fail = [&](const std::string& why) {
    table.cars.clear();
    table.error = "cars:" + std::to_string(line_no) + ": " + why;
    return table;
  };
  // Six entries give (1 << 6) - 1 = 63. Price, size and color have no bit: a block without them
  // keeps the defaults of CarSpec.
  constexpr int kAll = (1 << std::size(kNumbers)) - 1;

  while (std::getline(lines, raw)) {
    ++line_no;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const auto first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    std::istringstream in(raw.substr(first));
    std::string word;
    in >> word;
    if (word == "car") {
      if (open) return fail("car inside a car (missing end)");
      car = CarSpec{};
      seen = 0;
      if (!(in >> car.number) || !at_end(in)) return fail("car needs its number");
      // Numbers must run 1, 2, 3 without gaps or repeats, so car n sits at index n - 1.
      if (car.number != static_cast<int>(table.cars.size()) + 1) {
        return fail("car " + std::to_string(car.number) + " out of order");
      }
      open = true;
      continue;
    }
    if (!open) return fail("'" + word + "' outside a car block");
    if (word == "end") {
      if (car.name.empty()) return fail("car " + std::to_string(car.number) + " has no name");
      if (seen != kAll) return fail("car " + std::to_string(car.number) + " misses a figure");
      table.cars.push_back(car);
      open = false;
    } else if (word == "name") {
      in >> std::ws;
      std::getline(in, car.name);
      if (car.name.empty()) return fail("name needs a text");
    } else if (word == "price") {
      // For 12.5 the integer read stops at the point and at_end refuses the rest.
      if (!(in >> car.price) || car.price < 0 || !at_end(in)) return fail("price needs coins (0 or more)");
    } else if (word == "size") {
      Vec3& s = car.size;
      if (!(in >> s.x >> s.y >> s.z) || !at_end(in) || !finite_positive(s.x) || !finite_positive(s.y) ||
          !finite_positive(s.z)) {
        return fail("size needs three positive lengths");
      }
    } else if (word == "color") {
      Color& c = car.color;
      if (!(in >> c.r >> c.g >> c.b) || !at_end(in)) return fail("color needs red green blue");
      c.r = std::clamp(c.r, 0.0f, 1.0f);
      c.g = std::clamp(c.g, 0.0f, 1.0f);
      c.b = std::clamp(c.b, 0.0f, 1.0f);
    } else {
      const auto* field =
          std::find_if(std::begin(kNumbers), std::end(kNumbers), [&](const NumberField& f) { return word == f.key; });
      if (field == std::end(kNumbers)) return fail("unknown field '" + word + "'");
      float value = 0;
      if (!(in >> value) || !at_end(in) || !finite_positive(value)) return fail(word + " needs a positive number");
      car.*(field->member) = value;
      // brake is entry 4, so it sets the bit worth 16; a repeated field overwrites the value and
      // leaves the mask as it was.
      seen |= 1 << (field - std::begin(kNumbers));
    }
  }
  if (open) return fail("car " + std::to_string(car.number) + " has no end");
  return table;
}

const CarTable& builtin_car_table() {
  static const CarTable table = parse_car_table(builtin_car_text());
  return table;
}

CarBars bars_of(const CarTable& table, const CarSpec& car) {
  // Acceleration is what the engine can do for the car's weight: two driven wheels.
  auto accel = [](const CarSpec& c) { return 2 * c.engine_force / c.mass; };
  float top = 0;
  float best_accel = 0;
  float best_grip = 0;
  for (const CarSpec& c : table.cars) {
    top = std::max(top, c.top_speed);
    best_accel = std::max(best_accel, accel(c));
    best_grip = std::max(best_grip, c.grip);
  }
  CarBars bars;
  // With top speeds of 200 and 250 the slower car gets 0.8. An empty table leaves each bar at 0
  // instead of dividing by zero.
  if (top > 0) bars.speed = car.top_speed / top;
  if (best_accel > 0) bars.acceleration = accel(car) / best_accel;
  if (best_grip > 0) bars.handling = car.grip / best_grip;
  return bars;
}

}  // namespace pitlane::content
