// The desktop links Debian's libstb, which holds the font rasterizer's code; the browser build
// compiles the same header's code here.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
