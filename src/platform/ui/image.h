#pragma once
// Image: a sprite (or a plain colour when it has none) filling the element's rect. A filled
// image shows only fill_amount of itself (health bars, loading bars), kept within 0..1 so a
// value pushed past either end draws a full or an empty bar rather than garbage.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"

namespace pitlane {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Component {
 public:
  Sprite sprite;
  Color color = Color::white();
  ImageType type = ImageType::Simple;
  FillMethod fill_method = FillMethod::Horizontal;
  // A raycast target under the pointer stops a click from reaching elements beneath it.
  bool raycast_target = true;

  [[nodiscard]] float fill_amount() const { return fill_amount_; }
  // Clamped to 0..1; NaN counts as 0.
  void set_fill_amount(float amount) { fill_amount_ = amount >= 1.0f ? 1.0f : (amount > 0.0f ? amount : 0.0f); }

 private:
  float fill_amount_ = 1.0f;
};

}  // namespace pitlane
