#pragma once
// The car table: the four cars of the shop and the gameplay scene as data (content/cars.txt,
// built into the game). The gameplay builder sets each car's handling from it and the car shop
// draws its speed, acceleration and handling bars from the same rows, so what the shop
// promises is what the car does.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace pitlane::content {

struct CarSpec {
  int number = 0;  // 1-based, shop order
  std::string name;
  int price = 0;                // coins
  float mass = 0;               // kg
  float engine_force = 0;       // newtons per driven wheel
  float top_speed = 0;          // km/h
  float grip = 0;               // tyre friction on asphalt
  float brake = 0;              // m/s^2 at full pedal
  float drag = 0;               // newtons per (m/s)^2
  Vec3 size{1.8f, 0.8f, 4.0f};  // body extents, metres
  Color color = Color::white();
};

struct CarTable {
  std::vector<CarSpec> cars;  // in number order
  std::string error;          // "cars:LINE: ..." when the text is malformed; cars is then empty
};

CarTable parse_car_table(std::string_view text);
const CarTable& builtin_car_table();
std::string_view builtin_car_text();

// The shop's bars, 0..1, each relative to the best car of the table.
struct CarBars {
  float speed = 0;
  float acceleration = 0;
  float handling = 0;
};
CarBars bars_of(const CarTable& table, const CarSpec& car);

}  // namespace pitlane::content
