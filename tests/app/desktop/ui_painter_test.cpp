/*
 * Checks that fit_picture scales a picture into a box without stretching it and centres it there,
 * by comparing its result with a table of expected rectangles.
 */
#include "app/desktop/ui_painter.h"

#include <gtest/gtest.h>

namespace pitlane::app {
namespace {

TEST(FitPicture, KeepsThePicturesShapeCentredInTheBox) {
  struct Case {
    const char* name;
    Rect box;
    int width, height;
    // The shown part as fractions of the picture, so half the width of 200 x 100 counts as 100 x
    // 100 and fills a square box.
    Rect uv;
    Rect expected;
  };
  // In the tall case the height limits the scale: 50 x 100 fits unscaled, and x is 10 + (300 - 50)
  // / 2 = 135.
  const Case cases[] = {
      {"wide picture in a square: bands above and below", {0, 0, 100, 100}, 200, 100, {0, 0, 1, 1}, {0, 25, 100, 50}},
      {"tall picture in a wide box: bands left and right",
       {10, 20, 300, 100},
       50,
       100,
       {0, 0, 1, 1},
       {135, 20, 50, 100}},
      {"same shape: fills the box", {5, 5, 64, 32}, 640, 320, {0, 0, 1, 1}, {5, 5, 64, 32}},
      {"half the picture shown: the shown part's shape counts",
       {0, 0, 100, 100},
       200,
       100,
       {0, 0, 0.5f, 1},
       {0, 0, 100, 100}},
      {"no picture size: the box as it is", {1, 2, 3, 4}, 0, 0, {0, 0, 1, 1}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const Rect r = fit_picture(c.box, c.width, c.height, c.uv);
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.name;
    EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.name;
    EXPECT_NEAR(r.width, c.expected.width, 1e-3f) << c.name;
    EXPECT_NEAR(r.height, c.expected.height, 1e-3f) << c.name;
  }
}

}  // namespace
}  // namespace pitlane::app
