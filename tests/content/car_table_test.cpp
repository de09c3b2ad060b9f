// The car table as the game reads it: the built-in table holds the shop's four cars at their
// prices, and malformed text is refused with the line that is wrong.

#include "content/car_table.h"

#include <gtest/gtest.h>

#include <string>

namespace pitlane::content {
namespace {

const char* kOneCar =
    "car 1\nname Test Car\nprice 0\nmass 1000\nengine_force 2000\ntop_speed 150\ngrip 2\nbrake 11\ndrag 0.4\n"
    "size 1.8 0.8 4\ncolor 1 0.5 2\nend\n";

TEST(CarTable, TheBuiltInTableHoldsTheShopsFourCarsAtTheirPrices) {
  const CarTable& table = builtin_car_table();
  ASSERT_TRUE(table.error.empty()) << table.error;
  ASSERT_EQ(table.cars.size(), 4u);
  const int prices[] = {0, 2000, 5000, 10000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table.cars[i].number, i + 1);
    EXPECT_EQ(table.cars[i].price, prices[i]);
  }
  EXPECT_GT(table.cars[3].top_speed, table.cars[0].top_speed);
  // Force over mass is the acceleration, so the dearest car must pull harder than the free one
  // whatever the two weigh.
  EXPECT_GT(table.cars[3].engine_force / table.cars[3].mass, table.cars[0].engine_force / table.cars[0].mass);
}

TEST(CarTable, ReadsEveryFieldOfABlock) {
  const CarTable t = parse_car_table(kOneCar);
  ASSERT_TRUE(t.error.empty()) << t.error;
  ASSERT_EQ(t.cars.size(), 1u);
  const CarSpec& c = t.cars[0];
  EXPECT_EQ(c.name, "Test Car");
  EXPECT_FLOAT_EQ(c.mass, 1000);
  EXPECT_FLOAT_EQ(c.engine_force, 2000);
  EXPECT_FLOAT_EQ(c.top_speed, 150);
  EXPECT_FLOAT_EQ(c.grip, 2);
  EXPECT_FLOAT_EQ(c.brake, 11);
  EXPECT_FLOAT_EQ(c.drag, 0.4f);
  EXPECT_FLOAT_EQ(c.size.z, 4);
  // The block gives blue as 2, so reading back 1 shows the clamp at work.
  EXPECT_FLOAT_EQ(c.color.b, 1) << "colours are kept within 0..1";
}

struct BadCase {
  const char* name;
  std::string from;  // replaced in the good block
  std::string to;
  std::string error;
};

class CarTableErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(CarTableErrors, NameTheLineAndKeepNoCars) {
  std::string text = kOneCar;
  const BadCase& c = GetParam();
  // Only the first match is replaced. The assert must come before the replace, which would throw
  // on npos.
  const auto at = text.find(c.from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, c.from.size(), c.to);
  const CarTable t = parse_car_table(text);
  EXPECT_EQ(t.error, c.error);
  EXPECT_TRUE(t.cars.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CarTableErrors,
    ::testing::Values(BadCase{"ZeroMass", "mass 1000", "mass 0", "cars:4: mass needs a positive number"},
                      BadCase{"NotANumber", "grip 2", "grip lots", "cars:7: grip needs a positive number"},
                      BadCase{"MissingFigure", "brake 11\n", "", "cars:11: car 1 misses a figure"},
                      BadCase{"UnknownField", "drag 0.4", "wings 2", "cars:9: unknown field 'wings'"},
                      BadCase{"NegativePrice", "price 0", "price -5", "cars:3: price needs coins (0 or more)"},
                      BadCase{"OutOfOrder", "car 1", "car 2", "cars:1: car 2 out of order"},
                      BadCase{"NoEnd", "end\n", "", "cars:11: car 1 has no end"},
                      BadCase{"ShortSize", "size 1.8 0.8 4", "size 1.8 0.8",
                              "cars:10: size needs three positive lengths"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace pitlane::content
