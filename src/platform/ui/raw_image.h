#pragma once
// RawImage: a texture drawn into the element's rect (downloaded pictures, promo art).

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/ui/rect_transform.h"

namespace pitlane {

class RawImage : public Component {
 public:
  Texture texture;
  Color color = Color::white();
  Rect uv_rect{0, 0, 1, 1};  // the part of the texture shown, in 0..1 texture coordinates
  bool raycast_target = true;
};

}  // namespace pitlane
