/*
 * Bakes a font at several em sizes into one coverage sheet and lays UTF-8 text out as quads that
 * point into it. load() packs the glyphs in kRanges order and glyph_index() maps a code point to
 * the same order, so the two must agree. Font metrics are kept per unit of em and multiplied by
 * the text size, while glyph numbers are in baked pixels and scaled by text size over baked size.
 * layout() breaks text with wrap(), which relies on measure(), then places it line by line.
 */
#include "app/desktop/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace pitlane::app {

namespace {

struct CodeRange {
  char32_t first;
  int count;
};
// ASCII and Latin-1, and the few signs menus reach for (dashes, quotes, ellipsis, euro, trade
// mark, arrows, stars, ticks and crosses). Anything else draws as '?'.
constexpr std::array<CodeRange, 8> kRanges{
    {{32, 95}, {160, 96}, {0x2010, 0x18}, {0x20AC, 1}, {0x2122, 1}, {0x2190, 4}, {0x2605, 2}, {0x2713, 6}}};
// Pixel em sizes baked. A label is drawn from the smallest one at least as large as it is on
// screen, so text is minified a little at worst and never blown up into blur.
constexpr std::array<float, 6> kBakedSizes{14, 22, 34, 52, 80, 120};

// Position of `c` in the concatenated ranges, or -1.
int glyph_index(char32_t c) {
  // `base` counts the glyphs of the ranges already passed: U+2013 lies in the third, so it gets 95
  // + 96 + 3 = 194.
  int base = 0;
  for (const CodeRange& r : kRanges) {
    if (c >= r.first && c < r.first + static_cast<char32_t>(r.count)) return base + static_cast<int>(c - r.first);
    base += r.count;
  }
  return -1;
}

int glyph_count() {
  int n = 0;
  for (const CodeRange& r : kRanges) n += r.count;
  return n;
}

}  // namespace

struct FontAtlas::Baked {
  float pixel_size = 0;
  // Indexed by glyph_index(); offsets and advances are in pixels at `pixel_size`.
  std::vector<stbtt_packedchar> chars;
};

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      extra = 1;
      cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2;
      cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3;
      cp = b0 & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The sequence's last byte sits at i + extra, so this also keeps the loop below inside the
    // text.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {  // cut off mid-sequence
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Skip the lead byte alone, so the byte that broke the sequence is read again as a start: C3
      // 41 42 gives U+FFFD, 'A', 'B'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Defined here and not in the header: destroying the unique_ptrs in `baked_` needs Baked to be
// complete.
FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

std::filesystem::path FontAtlas::default_font_path() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

bool FontAtlas::load(const std::filesystem::path& ttf, std::string& error) {
  // In one read: the file is about 700 KB, and taking it a character at a time through the
  // stream cost start-up more than baking it.
  std::ifstream in(ttf, std::ios::binary | std::ios::ate);
  const std::streamoff bytes = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (!in || bytes < 0) {
    error = "cannot read font " + ttf.string();
    return false;
  }
  // A path that cannot be opened has returned by now and left an earlier font usable; a failure
  // from here on leaves loaded() false.
  loaded_ = false;
  // Only while baking: the layout reads the packed glyphs, never the font again.
  std::vector<std::uint8_t> font_data(static_cast<std::size_t>(bytes));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(font_data.data()), bytes)) {
    error = "cannot read font " + ttf.string();
    return false;
  }
  stbtt_fontinfo info;
  if (font_data.size() < 12 ||
      stbtt_InitFont(&info, font_data.data(), stbtt_GetFontOffsetForIndex(font_data.data(), 0)) == 0) {
    error = "not a TrueType font: " + ttf.string();
    return false;
  }
  int ascent = 0;
  int descent = 0;
  int gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // Font units to fractions of an em: at 2048 units per em, an ascent of 1024 becomes 0.5.
  const float em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
  ascent_ = static_cast<float>(ascent) * em;
  descent_ = static_cast<float>(descent) * em;
  line_gap_ = static_cast<float>(gap) * em;

  // Grow the sheet until every size fits.
  for (int h = 1024; h <= 4096; h *= 2) {
    width_ = 2048;
    height_ = h;
    bitmap_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    stbtt_pack_context pack;
    // Two pixels of padding keep linear filtering from picking up a neighbouring glyph.
    if (stbtt_PackBegin(&pack, bitmap_.data(), width_, height_, 0, 2, nullptr) == 0) break;
    baked_.clear();
    bool fitted = true;
    for (float size : kBakedSizes) {
      auto baked = std::make_unique<Baked>();
      baked->pixel_size = size;
      baked->chars.resize(static_cast<std::size_t>(glyph_count()));
      // Small sizes get horizontal oversampling: they are the ones whose stems land between pixels.
      const unsigned over = size < 30 ? 2 : 1;
      stbtt_PackSetOversampling(&pack, over, 1);
      std::vector<stbtt_pack_range> ranges;
      int base = 0;
      for (const CodeRange& r : kRanges) {
        stbtt_pack_range pr{};
        // STBTT_POINT_SIZE makes the size mean the em, as the metrics above do; a plain positive
        // size would mean ascent to descent.
        pr.font_size = STBTT_POINT_SIZE(size);
        pr.first_unicode_codepoint_in_range = static_cast<int>(r.first);
        pr.num_chars = r.count;
        // Each range fills the slots after the previous one's, the order glyph_index() counts in.
        pr.chardata_for_range = baked->chars.data() + base;
        ranges.push_back(pr);
        base += r.count;
      }
      if (stbtt_PackFontRanges(&pack, font_data.data(), 0, ranges.data(), static_cast<int>(ranges.size())) == 0) {
        fitted = false;
        break;
      }
      baked_.push_back(std::move(baked));
    }
    stbtt_PackEnd(&pack);
    if (fitted) {
      // The sheet ends below its lowest glyph: the rows under it would only be uploaded and kept
      // (the layout divides by the height, so the glyphs' coordinates follow).
      int used = 1;
      for (const auto& baked : baked_) {
        for (const stbtt_packedchar& c : baked->chars) used = std::max(used, static_cast<int>(c.y1) + 1);
      }
      height_ = std::min(height_, used);
      // The width stays the same, so this drops whole rows at the end and moves no glyph.
      bitmap_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
      bitmap_.shrink_to_fit();
      loaded_ = true;
      return true;
    }
  }
  bitmap_.clear();
  baked_.clear();
  error = "font atlas does not fit";
  return false;
}

void FontAtlas::release_bitmap() {
  bitmap_.clear();
  bitmap_.shrink_to_fit();
}

// Allows 5% of enlargement before stepping up: 23 pixels asks for 21.85 and gets the 22 sheet, 24
// asks for 22.8 and gets 34. Larger requests than the biggest size get that one. `baked_` must not
// be empty.
const FontAtlas::Baked& FontAtlas::pick(float pixel_size) const {
  for (const auto& b : baked_) {
    if (b->pixel_size >= pixel_size * 0.95f) return *b;
  }
  return *baked_.back();
}

float FontAtlas::advance(const Baked& b, char32_t c, float scale) const {
  int index = glyph_index(c);
  // '?' is in the ASCII range, so the index is valid from here on.
  if (index < 0) index = glyph_index(U'?');
  return b.chars[static_cast<std::size_t>(index)].xadvance * scale;
}

float FontAtlas::line_height(float size) const { return (ascent_ - descent_ + line_gap_) * size; }

float FontAtlas::measure(std::string_view utf8, float size) const {
  if (!loaded()) return 0;
  const Baked& b = pick(size);
  const float scale = size / b.pixel_size;
  float w = 0;
  for (char32_t c : decode_utf8(utf8)) w += advance(b, c, scale);
  return w;
}

std::vector<std::string> FontAtlas::wrap(std::string_view utf8, float size, float max_width) const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // `<=` gives empty text one empty line, and text ending in a newline an empty last line.
  while (start <= utf8.size()) {
    const std::size_t nl = utf8.find('\n', start);
    const std::string_view paragraph =
        utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Greedy word wrap; a single word wider than the box stays whole on its own line.
    std::string line;
    std::size_t pos = 0;
    while (pos <= paragraph.size()) {
      std::size_t sp = paragraph.find(' ', pos);
      if (sp == std::string_view::npos) sp = paragraph.size();
      const std::string_view word = paragraph.substr(pos, sp - pos);
      // A run of spaces yields empty words, so inside a line "a  b" keeps both spaces; at the
      // start of a line they vanish, as an empty line takes the word alone.
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // A `max_width` of zero or less turns wrapping off, leaving only the newlines. The half unit
      // of slack keeps a line that just fits from breaking over rounding.
      if (!line.empty() && max_width > 0 && measure(candidate, size) > max_width + 0.5f) {
        lines.push_back(std::move(line));
        line = std::string(word);
      } else {
        line = std::move(candidate);
      }
      pos = sp + 1;
    }
    lines.push_back(std::move(line));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::vector<GlyphQuad> FontAtlas::layout(std::string_view utf8, float size, const Rect& box, TextAnchor alignment,
                                         float pixels_per_unit) const {
  std::vector<GlyphQuad> quads;
  if (!loaded() || size <= 0 || utf8.empty()) return quads;
  const std::vector<std::string> lines = wrap(utf8, size, box.width);
  // Chosen by size on screen, then scaled back to units: size 20 at 2 pixels per unit picks the 52
  // sheet, with a scale of 20/52.
  const Baked& b = pick(size * pixels_per_unit);
  const float scale = size / b.pixel_size;
  const float lh = line_height(size);
  // n lines have n - 1 gaps between them, so the last line's gap comes off.
  const float block = lh * static_cast<float>(lines.size()) - line_gap_ * size;

  float top = box.y_max();
  switch (alignment) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      top = box.center().y + block * 0.5f;
      break;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      // With y up, this rests the last line's descent on the box's lower edge.
      top = box.y + block;
      break;
    default:
      break;
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u32string cps = decode_utf8(lines[i]);
    float w = 0;
    for (char32_t c : cps) w += advance(b, c, scale);
    float pen = box.x;
    switch (alignment) {
      case TextAnchor::UpperCenter:
      case TextAnchor::MiddleCenter:
      case TextAnchor::LowerCenter:
        pen = box.center().x - w * 0.5f;
        break;
      case TextAnchor::UpperRight:
      case TextAnchor::MiddleRight:
      case TextAnchor::LowerRight:
        pen = box.x_max() - w;
        break;
      default:
        break;
    }
    const float baseline = top - ascent_ * size - lh * static_cast<float>(i);
    for (char32_t c : cps) {
      int index = glyph_index(c);
      if (index < 0) index = glyph_index(U'?');
      float x = 0;
      float y = 0;
      stbtt_aligned_quad q;
      // x and y start at zero for each glyph, so x comes back as the advance in baked pixels. The
      // quad's y runs down from the baseline, hence the subtractions below.
      stbtt_GetPackedQuad(b.chars.data(), width_, height_, index, &x, &y, &q, 0);
      // A space has nothing to draw but still moves the pen.
      if (q.x1 > q.x0 && q.y1 > q.y0) {
        quads.push_back({pen + q.x0 * scale, baseline - q.y1 * scale, pen + q.x1 * scale, baseline - q.y0 * scale, q.s0,
                         q.t0, q.s1, q.t1});
      }
      pen += x * scale;
    }
  }
  return quads;
}

}  // namespace pitlane::app
