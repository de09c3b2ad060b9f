#pragma once
// ScreenRect: a rectangle of whole pixels on the screen, origin bottom-left (as GL's viewport
// and scissor count them).

namespace pitlane::app {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

}  // namespace pitlane::app
