#pragma once
// FontAtlas: DejaVu Sans baked into one coverage bitmap at a few pixel sizes, and the text
// layout the UI painter draws from. Pure CPU work, so the layout can be checked without a GL
// context; the painter uploads bitmap() once as a single-channel texture.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pitlane::app {

// One glyph's quad: positions in the caller's units (y up), texture coordinates into bitmap().
struct GlyphQuad {
  float x0, y0, x1, y1;  // lower-left and upper-right corners
  float s0, t0, s1, t1;  // (s0, t0) goes with (x0, y1): bitmap rows run top to bottom
};

class FontAtlas {
 public:
  FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;
  ~FontAtlas();

  static std::filesystem::path default_font_path();

  // Reads and bakes the font. Returns false (with a reason) when the file is missing or is not
  // a font stb_truetype can read.
  [[nodiscard]] bool load(const std::filesystem::path& ttf, std::string& error);
  [[nodiscard]] bool loaded() const { return loaded_; }

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  // Empty once released; the layout needs only the sheet's size.
  [[nodiscard]] const std::vector<std::uint8_t>& bitmap() const { return bitmap_; }
  // Frees the sheet once it has been uploaded (a few megabytes nobody reads again).
  void release_bitmap();

  // Distance between baselines for text of `size` units.
  [[nodiscard]] float line_height(float size) const;
  // Advance width of one line (no wrapping) at `size` units.
  [[nodiscard]] float measure(std::string_view utf8, float size) const;

  // Lays `utf8` out inside `box` at `size` units a glyph (the em size), wrapping at spaces when
  // a line would leave the box, and placing the block by `alignment`. `pixels_per_unit` says
  // how large one unit is on screen, so the sharpest baked size is picked. Text that does not
  // fit spills over the box rather than vanishing.
  [[nodiscard]] std::vector<GlyphQuad> layout(std::string_view utf8, float size, const Rect& box, TextAnchor alignment,
                                              float pixels_per_unit = 1.0f) const;

  // Lines after wrapping (exposed for tests and for measuring).
  [[nodiscard]] std::vector<std::string> wrap(std::string_view utf8, float size, float max_width) const;

 private:
  struct Baked;
  [[nodiscard]] const Baked& pick(float pixel_size) const;
  [[nodiscard]] float advance(const Baked& b, char32_t c, float scale) const;

  std::vector<std::uint8_t> bitmap_;
  bool loaded_ = false;
  int width_ = 0;
  int height_ = 0;
  float ascent_ = 0;   // per unit of em size
  float descent_ = 0;  // negative, per unit of em size
  float line_gap_ = 0;
  std::vector<std::unique_ptr<Baked>> baked_;  // ascending pixel size
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string decode_utf8(std::string_view text);

}  // namespace pitlane::app
