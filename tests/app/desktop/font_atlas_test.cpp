/*
 * Checks the path from UTF-8 text to textured glyph quads: decoding bytes into code points, baking
 * a font into one sheet, then measuring, wrapping and laying out text from it. Decoding is tested
 * alone; the other tests share a fixture that loads the default font first and skips them when it
 * cannot be loaded. Expected sizes are mostly taken from the font's own measurements or given a
 * tolerance, so they do not depend on one exact typeface.
 */
#include "app/desktop/font_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pitlane::app {
namespace {

TEST(DecodeUtf8, TurnsEachSequenceIntoOneCodePointAndMalformedBytesIntoReplacement) {
  struct Case {
    const char* name;
    std::string text;
    std::u32string expected;
  };
  // Some literals are split because a hex escape swallows every hex digit after it: \x80 followed
  // directly by a would be read as one escape. A cut-off sequence gives one replacement for all
  // its bytes, while a bad continuation consumes only the lead byte, so the bracket after it
  // survives.
  const Case cases[] = {
      {"ascii", "Go!", U"Go!"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes (em dash)", "a\xE2\x80\x94z", U"a\u2014z"},
      {"four bytes", "\xF0\x9F\x9A\x97", U"\U0001F697"},
      {"cut off at the end", "ok\xE2\x80", U"ok\uFFFD"},
      {"bad continuation", "\xC3(x", U"\uFFFD(x"},
      {"lone continuation byte",
       "\x80"
       "a",
       U"\uFFFDa"},
      {"invalid lead byte",
       "\xFF"
       "b",
       U"\uFFFDb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_utf8(c.text), c.expected) << c.name;
  }
}

class FontAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Without the default font there is nothing to lay out, so the test is skipped, with the load
    // error as the reason.
    if (!font_.load(FontAtlas::default_font_path(), error)) GTEST_SKIP() << error;
  }

  struct Bounds {
    // Starts inside out, so the first quad replaces all four values. With no quads x0 stays above
    // x1, which is how the alignment test notices an empty layout.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  };
  static Bounds bounds(const std::vector<GlyphQuad>& quads) {
    Bounds b;
    for (const GlyphQuad& q : quads) {
      b.x0 = std::min(b.x0, q.x0);
      b.y0 = std::min(b.y0, q.y0);
      b.x1 = std::max(b.x1, q.x1);
      b.y1 = std::max(b.y1, q.y1);
    }
    return b;
  }

  FontAtlas font_;
};

TEST_F(FontAtlasTest, MissingFileAndNonFontAreReported) {
  FontAtlas other;
  std::string error;
  EXPECT_FALSE(other.load("/nonexistent/font.ttf", error));
  EXPECT_NE(error.find("cannot read font"), std::string::npos);
  EXPECT_FALSE(other.loaded());
  // Cleared so that the message checked below can only come from the second load.
  error.clear();
  // On Linux this is normally a short text file: readable, but no font.
  EXPECT_FALSE(other.load("/etc/hostname", error));
  EXPECT_FALSE(error.empty());
  // An atlas whose loads failed lays out nothing rather than failing.
  EXPECT_TRUE(other.layout("text", 24, {0, 0, 100, 30}, TextAnchor::MiddleCenter).empty());
}

// Once uploaded, the sheet's bytes go; the text is laid out exactly as before from the glyphs.
TEST_F(FontAtlasTest, ReleasingTheSheetKeepsTheLayout) {
  ASSERT_FALSE(font_.bitmap().empty());
  const Rect box{0, 0, 300, 40};
  const std::vector<GlyphQuad> before = font_.layout("Checkpoint 3", 24, box, TextAnchor::MiddleCenter);
  const float width = font_.measure("Checkpoint 3", 24);
  ASSERT_FALSE(before.empty());
  font_.release_bitmap();
  EXPECT_TRUE(font_.bitmap().empty());
  EXPECT_TRUE(font_.loaded());
  // The sheet's dimensions have to outlive its bytes.
  EXPECT_GT(font_.width(), 0);
  EXPECT_FLOAT_EQ(font_.measure("Checkpoint 3", 24), width);
  const std::vector<GlyphQuad> after = font_.layout("Checkpoint 3", 24, box, TextAnchor::MiddleCenter);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_FLOAT_EQ(after[i].x0, before[i].x0) << i;
    EXPECT_FLOAT_EQ(after[i].s1, before[i].s1) << i;
  }
}

// The sheet is cut off just below its lowest glyph: every glyph still lies inside it, and the
// biggest size, baked last, reaches down to its last rows.
TEST_F(FontAtlasTest, TheSheetEndsAtItsLowestGlyph) {
  // One byte for each pixel of the sheet.
  ASSERT_EQ(font_.bitmap().size(), static_cast<std::size_t>(font_.width()) * static_cast<std::size_t>(font_.height()));
  // Every glyph the atlas holds, as UTF-8.
  struct Range {
    char32_t first;
    int count;
  };
  // Each entry is a first code point and a count: {32, 95} covers 32 to 126. All lie below
  // 0x10000, so three bytes are enough to encode any of them.
  const Range ranges[] = {{32, 95},    {160, 96},   {0x2010, 0x18}, {0x20AC, 1},
                          {0x2122, 1}, {0x2190, 4}, {0x2605, 2},    {0x2713, 6}};
  std::string every;
  for (const Range& r : ranges) {
    for (char32_t c = r.first; c < r.first + static_cast<char32_t>(r.count); ++c) {
      if (c < 0x80) {
        every += static_cast<char>(c);
      } else if (c < 0x800) {
        every += static_cast<char>(0xC0 | (c >> 6));
        every += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        // For the em dash, 0x2014, the three bytes come out as E2, 80 and 94.
        every += static_cast<char>(0xE0 | (c >> 12));
        every += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        every += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  }
  float lowest = 0;
  for (const float size : {14.0f, 22.0f, 34.0f, 52.0f, 80.0f, 120.0f}) {
    for (const GlyphQuad& q : font_.layout(every, size, {0, 0, 1e5f, 1e3f}, TextAnchor::UpperLeft, 1)) {
      // Both edges are looked at, so the lowest point is found whichever of the two is larger.
      for (const float t : {q.t0, q.t1}) {
        EXPECT_GE(t, 0.0f) << size;
        EXPECT_LE(t, 1.0f) << size;
        lowest = std::max(lowest, t);
      }
    }
  }
  // Turns the lowest texture coordinate back into pixel rows. At most one spare row may follow,
  // with 0.01 for rounding: in a sheet 500 rows high the lowest glyph must reach 498.99.
  EXPECT_GE(lowest * static_cast<float>(font_.height()), static_cast<float>(font_.height()) - 1.01f)
      << "rows left empty under the last glyph";
}

TEST_F(FontAtlasTest, WrapsAtSpacesKeepsLongWordsWholeAndHonoursNewlines) {
  const float size = 24;
  // Box widths below are multiples of this word, so the expected breaks hold whatever the font's
  // real widths: at 1.5 words a second one cannot fit on the line.
  const float word = font_.measure("checkpoint", size);
  // Room for one word a line.
  EXPECT_EQ(font_.wrap("checkpoint checkpoint checkpoint", size, word * 1.5f),
            (std::vector<std::string>{"checkpoint", "checkpoint", "checkpoint"}));
  // Everything fits.
  EXPECT_EQ(font_.wrap("checkpoint checkpoint", size, word * 3), (std::vector<std::string>{"checkpoint checkpoint"}));
  // A word wider than the box is not split (nor lost).
  EXPECT_EQ(font_.wrap("supercalifragilistic", size, word * 0.3f), (std::vector<std::string>{"supercalifragilistic"}));
  // Explicit line breaks, empty lines included.
  EXPECT_EQ(font_.wrap("a\n\nb", size, 0), (std::vector<std::string>{"a", "", "b"}));
  // No width: no wrapping.
  EXPECT_EQ(font_.wrap("one two three", size, 0).size(), 1u);
}

TEST_F(FontAtlasTest, AlignmentPlacesTheBlockInsideTheBox) {
  // Spans x from 100 to 500 and y from 200 to 320, with its centre at (300, 260).
  const Rect box{100, 200, 400, 120};
  struct Case {
    TextAnchor anchor;
    int column;  // 0 left, 1 centre, 2 right
    int row;     // 0 top, 1 middle, 2 bottom
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, 0, 0},  {TextAnchor::UpperCenter, 1, 0},  {TextAnchor::UpperRight, 2, 0},
      {TextAnchor::MiddleLeft, 0, 1}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
      {TextAnchor::LowerLeft, 0, 2},  {TextAnchor::LowerCenter, 1, 2},  {TextAnchor::LowerRight, 2, 2},
  };
  const float tolerance = 6;  // side bearings and descenders
  for (const Case& c : cases) {
    const Bounds b = bounds(font_.layout("Level 3", 24, box, c.anchor));
    ASSERT_LT(b.x0, b.x1);
    const float cx = (b.x0 + b.x1) * 0.5f;
    const float cy = (b.y0 + b.y1) * 0.5f;
    switch (c.column) {
      case 0:
        EXPECT_NEAR(b.x0, box.x, tolerance);
        break;
      case 1:
        EXPECT_NEAR(cx, box.center().x, tolerance);
        break;
      default:
        EXPECT_NEAR(b.x1, box.x_max(), tolerance);
        break;
    }
    // Y grows upwards, so the top row is measured against y_max and the bottom row against y.
    switch (c.row) {
      case 0:
        EXPECT_NEAR(b.y1, box.y_max(), 10);
        // The tolerance is lopsided: text may stop up to 10 short of the edge but may pass it by
        // no more than half a unit.
        EXPECT_LE(b.y1, box.y_max() + 0.5f);
        break;
      case 1:
        EXPECT_NEAR(cy, box.center().y, 8);
        break;
      default:
        EXPECT_NEAR(b.y0, box.y, 10);
        EXPECT_GE(b.y0, box.y - 0.5f);
        break;
    }
  }
}

TEST_F(FontAtlasTest, LinesStackDownwardsAndGlyphsStayInsideTheAtlas) {
  const Rect box{0, 0, 1000, 300};
  const auto one = font_.layout("AB", 30, box, TextAnchor::UpperLeft);
  const auto two = font_.layout("AB\nAB", 30, box, TextAnchor::UpperLeft);
  ASSERT_EQ(one.size(), 2u);
  // The newline makes no quad, so the second line starts at index 2. Both lines begin with the
  // same letter, which makes their vertical offset exactly one line height.
  ASSERT_EQ(two.size(), 4u);
  // The second line sits one line height below the first (y grows upwards).
  EXPECT_NEAR(two[0].y0 - two[2].y0, font_.line_height(30), 0.01f);
  for (const GlyphQuad& q : two) {
    EXPECT_GE(q.s0, 0.0f);
    EXPECT_LE(q.s1, 1.0f);
    EXPECT_GE(q.t0, 0.0f);
    EXPECT_LE(q.t1, 1.0f);
    EXPECT_LT(q.s0, q.s1);
    EXPECT_LT(q.t0, q.t1);  // atlas rows run top to bottom
  }
}

TEST_F(FontAtlasTest, UnknownCharactersDrawAsQuestionMarksAndSpacesDrawNothing) {
  const Rect box{0, 0, 500, 50};
  const auto unknown = font_.layout("\xE4\xB8\xAD", 24, box, TextAnchor::UpperLeft);  // a CJK character
  const auto question = font_.layout("?", 24, box, TextAnchor::UpperLeft);
  ASSERT_EQ(unknown.size(), 1u);
  ASSERT_EQ(question.size(), 1u);
  // The same left edge in the sheet means the same glyph was picked.
  EXPECT_FLOAT_EQ(unknown[0].s0, question[0].s0);
  EXPECT_EQ(font_.layout("a b", 24, box, TextAnchor::UpperLeft).size(), 2u);
  // A space has no quad but still moves the following letter along.
  EXPECT_GT(font_.measure("a b", 24), font_.measure("ab", 24));
  // Signs the menus use are in the atlas, not replaced.
  const auto dash = font_.layout("\xE2\x80\x94", 24, box, TextAnchor::UpperLeft);
  ASSERT_EQ(dash.size(), 1u);
  EXPECT_NE(dash[0].s0, question[0].s0);
}

TEST_F(FontAtlasTest, SizeScalesTheLayout) {
  const Rect box{0, 0, 2000, 400};
  // The doubled width may be off by 6 percent of the smaller one.
  EXPECT_NEAR(font_.measure("Pitlane", 48), font_.measure("Pitlane", 24) * 2, font_.measure("Pitlane", 24) * 0.06f);
  const Bounds small = bounds(font_.layout("H", 20, box, TextAnchor::LowerLeft, 1));
  const Bounds big = bounds(font_.layout("H", 60, box, TextAnchor::LowerLeft, 3));
  // Compares the heights of the drawn quads: 60 against 20 should be three times as tall, within a
  // tenth.
  EXPECT_NEAR((big.y1 - big.y0) / (small.y1 - small.y0), 3.0f, 0.3f);
}

}  // namespace
}  // namespace pitlane::app
