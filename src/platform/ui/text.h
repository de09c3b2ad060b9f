#pragma once
// Text: a UI label, drawn by the front end inside the element's RectTransform.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace pitlane {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class Text : public Component {
 public:
  std::string text;
  Color color = Color::black();
  int font_size = 24;  // reference units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool raycast_target = false;  // labels never swallow clicks meant for what lies beneath
};

}  // namespace pitlane
