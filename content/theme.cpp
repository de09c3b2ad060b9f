/*
 * Keeps the built-in looks in one constant table and picks an entry by exact name, or by mode
 * number when no name matches. The returned reference points into that static table, so it stays
 * valid for the whole run.
 */
#include "content/theme.h"

namespace pitlane::content {

namespace {

// Order matters: entry i serves mode i + 1.
constexpr Theme kThemes[] = {
    {"countryside",
     Scenery::Countryside,
     {0.55f, 0.72f, 0.9f, 1},
     140,
     460,
     {1, 0.97f, 0.9f, 1},
     1.05f,
     50,
     {0.48f, 0.52f, 0.58f, 1},
     {0.36f, 0.62f, 0.26f, 1},
     {0.5f, 0.45f, 0.3f, 1},
     false,
     {0.22f, 0.42f, 0.8f, 1}},
    {"canyon",
     Scenery::Canyon,
     {0.86f, 0.72f, 0.55f, 1},
     120,
     440,
     {1, 0.9f, 0.75f, 1},
     1.15f,
     60,
     {0.55f, 0.46f, 0.38f, 1},
     {0.82f, 0.6f, 0.38f, 1},
     {0.7f, 0.5f, 0.32f, 1},
     false,
     {0.32f, 0.5f, 0.78f, 1}},
    {"snowpass",
     Scenery::SnowPass,
     {0.2f, 0.2f, 0.36f, 1},
     80,
     380,
     {1, 0.6f, 0.45f, 1},
     0.45f,
     12,
     {0.22f, 0.24f, 0.36f, 1},
     {0.86f, 0.88f, 0.95f, 1},
     {0.6f, 0.62f, 0.7f, 1},
     true,
     {0.04f, 0.04f, 0.12f, 1}},
};

}  // namespace

const Theme& theme_for(std::string_view name, int mode) {
  for (const Theme& t : kThemes) {
    if (name == t.name) return t;
  }
  // Mode 3 gives index 2; 0 or 7 gives 0.
  const int i = mode >= 1 && mode <= 3 ? mode - 1 : 0;
  return kThemes[i];
}

}  // namespace pitlane::content
