#pragma once
// The GL the renderer draws with, one source for both front ends: OpenGL 3.3 core through
// libepoxy on the desktop, WebGL 2 (OpenGL ES 3.0) in the browser. The painters use only calls
// both have; the shaders are written once and get the dialect's first lines from here.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace pitlane::app {

// Put before every shader source: its #version line and, for GLSL ES, default precisions
// (ES fragment shaders have none for floats).
#ifdef __EMSCRIPTEN__
inline constexpr const char* kShaderDialect = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
inline constexpr const char* kShaderDialect = "#version 330 core\n";
#endif

// Whether a picture drawn offscreen is shown from a copy that no framebuffer holds. In the
// browser a draw that samples a texture still attached to one waited for every draw queued
// before it, in every frame; on the desktop the copy only made the race slower.
#ifdef __EMSCRIPTEN__
inline constexpr bool kShowOffscreenCopy = true;
#else
inline constexpr bool kShowOffscreenCopy = false;
#endif

// The depth that a clear of the depth buffer writes (the two GLs name the call differently).
inline void set_clear_depth(float depth) {
#ifdef __EMSCRIPTEN__
  glClearDepthf(depth);
#else
  glClearDepth(depth);
#endif
}

}  // namespace pitlane::app
