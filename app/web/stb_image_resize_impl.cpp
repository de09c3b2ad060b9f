// The desktop links Debian's libstb, which holds the picture resizer's code; the browser build
// compiles the same header's code here.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
