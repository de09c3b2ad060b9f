#include "app/desktop/gl_device.h"

#include "app/desktop/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/desktop/font_atlas.h"
#include "app/desktop/mip_chain.h"

namespace pitlane::app {

namespace {

// The lit shader, one source for its variants: INSTANCED takes the model matrix and colour per
// instance (scenery drawn many at a time), SHADOWS reads the sun's shadow map, UNTEXTURED is for
// surfaces of one plain colour (a software driver filters even a one-texel picture with four
// fetches for every pixel), GLOSSY for what shows the sun's highlight (car paint): matte
// surfaces, nearly every pixel, hand the fragment shader the fog alone instead of a highlight too.
//
// Light and fog are worked out per vertex, not per pixel: under a software rasterizer the
// fragment shader runs for every pixel of every layer drawn and dominates the frame, so it only
// samples the texture (and the shadow map) and mixes in what the vertices handed it. The colour
// rides in the light, so the fragment shader has no colour of its own to multiply.
constexpr const char* kVertex3d = R"(layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
#ifdef INSTANCED
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec4 a_color;
uniform mat4 u_view_projection;
#else
uniform mat4 u_mvp;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform vec4 u_color;
#endif
uniform vec4 u_uv;  // xy scale, zw offset
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec2 u_fog;  // start, end
uniform vec3 u_eye;
uniform int u_unlit;
uniform float u_specular;
uniform int u_point_count;
uniform vec4 u_point_pos[4];    // xyz position, w range
uniform vec3 u_point_color[4];  // colour times intensity
out vec2 v_uv;
out vec4 v_light;      // colour times the light that reaches everywhere; alpha
#ifdef GLOSSY
out vec4 v_highlight;  // the sun's highlight; a: the fog
#else
out float v_fog;
#endif
#ifdef SHADOWS
uniform mat4 u_shadow_matrix;
uniform float u_shadow_offset;  // metres: a texel or two, along the normal
uniform vec3 u_shadow_reach;    // the square the shadows reach: centre (map coordinates), half its side
out vec3 v_sun;     // colour times the sun's light, where the map says the sun reaches
out vec3 v_shadow;  // the map's coordinates and depth
#endif
void main() {
#ifdef INSTANCED
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 color = a_color;
  // Instances are placed, turned and scaled, never sheared: dividing by the squared scale of
  // each axis gives the normal what the inverse transpose would.
  mat3 m3 = mat3(model);
  vec3 n_local = a_normal / vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
  vec3 n_world = m3 * n_local;
  vec4 world4 = model * vec4(a_pos, 1.0);
  gl_Position = u_view_projection * world4;
#else
  vec4 color = u_color;
  vec3 n_world = u_normal_matrix * a_normal;
  vec4 world4 = u_model * vec4(a_pos, 1.0);
  gl_Position = u_mvp * vec4(a_pos, 1.0);
#endif
  vec3 world = world4.xyz;
  v_uv = a_uv * u_uv.xy + u_uv.zw;
  vec3 to_eye = u_eye - world;
  float d = length(to_eye);
#ifdef NO_FOG
  float fog = 0.0;
#else
  float fog = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
#endif
  vec3 light = vec3(1.0);
  vec3 sun = vec3(0.0);
#ifdef GLOSSY
  vec3 highlight = vec3(0.0);
#endif
#ifdef NO_LIGHT
  if (false) {
#else
  if (u_unlit == 0) {
#endif
    vec3 n = normalize(n_world);
    float diffuse = max(dot(n, -u_light_dir), 0.0);
    // A little light from the sky side keeps faces turned away from the sun readable.
    float sky = 0.5 + 0.5 * n.y;
    light = u_ambient * (0.7 + 0.3 * sky);
    sun = u_light_color * diffuse;
    for (int i = 0; i < u_point_count; ++i) {
      vec3 to_light = u_point_pos[i].xyz - world;
      float dl = length(to_light);
      float fall = clamp(1.0 - dl / max(u_point_pos[i].w, 0.001), 0.0, 1.0);
      light += u_point_color[i] * fall * fall * (0.35 + 0.65 * max(dot(n, to_light / max(dl, 0.001)), 0.0));
    }
#ifdef GLOSSY
    vec3 h = normalize(-u_light_dir + to_eye / max(d, 0.001));
    highlight = u_light_color * (u_specular * pow(max(dot(n, h), 0.0), 24.0));
#endif
  }
#ifdef SHADOWS
  // Looked up a little off the surface, towards where it faces: a surface does not shadow
  // itself in stripes where the map's texels slant across it.
  v_shadow = (u_shadow_matrix * vec4(world + normalize(n_world) * u_shadow_offset, 1.0)).xyz;
  // Past the edge of what the map serves the view the sun reaches everything: the shadow fades
  // out towards it instead of ending at a line. Worked out here, the fade costs the pixels nothing: the share of the sun
  // the map cannot take away joins the light that reaches everywhere.
  vec2 edge = abs(v_shadow.xy - u_shadow_reach.xy);
  float fade = smoothstep(0.88 * u_shadow_reach.z, u_shadow_reach.z, max(edge.x, edge.y));
  v_sun = color.rgb * sun * (1.0 - fade);
  v_light = vec4(color.rgb * (light + sun * fade), color.a);
#else
  v_light = vec4(color.rgb * (light + sun), color.a);
#endif
#ifdef GLOSSY
  v_highlight = vec4(highlight, fog);
#else
  v_fog = fog;
#endif
}
)";

constexpr const char* kFragment3d = R"(in vec2 v_uv;
in vec4 v_light;
#ifdef GLOSSY
in vec4 v_highlight;
#else
in float v_fog;
#endif
uniform sampler2D u_tex;
uniform vec3 u_fog_color;
#ifdef SHADOWS
in vec3 v_sun;
in vec3 v_shadow;
uniform highp sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;
#endif
out vec4 frag;
void main() {
#ifdef UNTEXTURED
  const vec4 base = vec4(1.0);
#else
  vec4 base = texture(u_tex, v_uv);
#endif
  vec3 light = v_light.rgb;
#ifdef GLOSSY
  vec3 shine = v_highlight.rgb;
  float fog = v_highlight.a;
#else
  float fog = v_fog;
#endif
#ifdef SHADOWS
  // Each lookup compares four texels and blends them (the sampler filters linearly); four
  // lookups a texel apart soften the edge further.
#if SHADOW_TAPS > 1
  float t = u_shadow_texel;
  float lit = 0.25 * (texture(u_shadow_map, v_shadow + vec3(-t, -t, 0.0)) +
                      texture(u_shadow_map, v_shadow + vec3(t, -t, 0.0)) +
                      texture(u_shadow_map, v_shadow + vec3(-t, t, 0.0)) +
                      texture(u_shadow_map, v_shadow + vec3(t, t, 0.0)));
#else
  float lit = texture(u_shadow_map, v_shadow);
#endif
  light += v_sun * lit;
#ifdef GLOSSY
  shine *= lit;
#endif
#endif
  vec3 lit_color = base.rgb * light;
#ifdef GLOSSY
  lit_color += shine;
#endif
#ifdef NO_FOG
  frag = vec4(lit_color, base.a * v_light.a);
#else
  frag = vec4(mix(lit_color, u_fog_color, fog), base.a * v_light.a);
#endif
}
)";

// The shadow pass writes depth only.
constexpr const char* kVertexDepth = R"(layout(location = 0) in vec3 a_pos;
#ifdef INSTANCED
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
uniform mat4 u_view_projection;
void main() { gl_Position = u_view_projection * (mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_pos, 1.0)); }
#else
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_pos, 1.0); }
#endif
)";

constexpr const char* kFragmentDepth = R"(void main() {}
)";

// The sky: a dome around the eye drawn at the far plane, after everything opaque, so only the
// pixels nothing else covers are shaded. Its colour is worked out per vertex (horizon to
// zenith); SUN draws the sun's disc and glow on a quad, the one part that needs a per-pixel
// shape.
constexpr const char* kVertexSky = R"(layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_mvp;  // no translation: the sky moves with the eye
uniform vec3 u_horizon;
uniform vec3 u_zenith;
out vec3 v_color;
out vec2 v_uv;
void main() {
  vec3 d = normalize(a_pos);
  // Most of the change happens low down, as in a real sky.
  v_color = mix(u_horizon, u_zenith, sqrt(clamp(d.y, 0.0, 1.0)));
  v_uv = a_uv * 2.0 - 1.0;
  gl_Position = (u_mvp * vec4(a_pos, 1.0)).xyww;
}
)";

constexpr const char* kFragmentSky = R"(in vec3 v_color;
in vec2 v_uv;
uniform vec3 u_sun;
out vec4 frag;
void main() {
#ifdef SUN
  float r = length(v_uv);
  float disc = 1.0 - smoothstep(0.11, 0.13, r);
  float glow = pow(max(1.0 - r, 0.0), 3.0) * 0.6;
  frag = vec4(u_sun * (disc + glow), 1.0);
#else
  frag = vec4(v_color, 1.0);
#endif
}
)";

constexpr const char* kVertex2d = R"(layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
}
)";

// One program a kind of batch (BatchMode): text takes its coverage from the atlas, a plain
// colour reads no texture at all (a software driver would filter a white texel for every pixel
// of every panel).
constexpr const char* kFragment2d = R"(in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 frag;
void main() {
#if defined(FONT)
  frag = vec4(v_color.rgb, v_color.a * texture(u_tex, v_uv).r);
#elif defined(PLAIN)
  frag = v_color;
#else
  frag = texture(u_tex, v_uv) * v_color;
#endif
}
)";

constexpr std::array<const char*, 3> kDefines2d{"", "#define FONT 1\n", "#define PLAIN 1\n"};

GLuint compile(GLenum kind, const char* defines, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  const char* parts[] = {kShaderDialect, defines, source};
  glShaderSource(shader, 3, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("shader compile failed: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint link(const char* vs, const char* fs, std::string& error, const char* defines = "") {
  const GLuint v = compile(GL_VERTEX_SHADER, defines, vs, error);
  if (v == 0) return 0;
  const GLuint f = compile(GL_FRAGMENT_SHADER, defines, fs, error);
  if (f == 0) {
    glDeleteShader(v);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("shader link failed: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

struct Vertex3D {
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
};

// The unit meshes that enclose their inside: seen from outside only, so faces turned away from
// the eye are hidden behind the near ones and need not be shaded at all.
bool closed(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box:
    case MeshShape::Sphere:
    case MeshShape::SphereLow:
    case MeshShape::Cylinder:
    case MeshShape::CylinderLow:
      return true;
    default:
      return false;
  }
}

// A mirroring placement (a negative scale on one axis) turns the faces' winding round.
bool mirrors(const Mat4& model) {
  const float det = model.at(0, 0) * (model.at(1, 1) * model.at(2, 2) - model.at(1, 2) * model.at(2, 1)) -
                    model.at(0, 1) * (model.at(1, 0) * model.at(2, 2) - model.at(1, 2) * model.at(2, 0)) +
                    model.at(0, 2) * (model.at(1, 0) * model.at(2, 1) - model.at(1, 1) * model.at(2, 0));
  return det < 0;
}

void add_box(std::vector<Vertex3D>& out) {
  struct Face {
    Vec3 n, u, v;  // normal and the two in-face axes (u x v = n)
  };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    auto corner = [&](float a, float b) {
      const Vec3 p = f.n * 0.5f + f.u * (a - 0.5f) + f.v * (b - 0.5f);
      return Vertex3D{p.x, p.y, p.z, f.n.x, f.n.y, f.n.z, a, 1 - b};
    };
    out.push_back(corner(0, 0));
    out.push_back(corner(1, 0));
    out.push_back(corner(1, 1));
    out.push_back(corner(0, 0));
    out.push_back(corner(1, 1));
    out.push_back(corner(0, 1));
  }
}

// The point of the sphere of diameter 1 at polar angle `theta` (from +Y) on ring `ring` of
// `rings`, segment `seg` of `segments` round the Y axis; its normal points out.
Vertex3D on_unit_sphere(float theta, int ring, int rings, int seg, int segments) {
  constexpr float kPi = 3.14159265358979f;
  const float phi = 2 * kPi * static_cast<float>(seg) / static_cast<float>(segments);
  const Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
  return Vertex3D{n.x * 0.5f,
                  n.y * 0.5f,
                  n.z * 0.5f,
                  n.x,
                  n.y,
                  n.z,
                  static_cast<float>(seg) / static_cast<float>(segments),
                  static_cast<float>(ring) / static_cast<float>(rings)};
}

void add_sphere(std::vector<Vertex3D>& out, int rings = 10, int segments = 16) {
  // Light is per vertex: enough rings for a round silhouette and smooth shading, no more.
  constexpr float kPi = 3.14159265358979f;
  auto at = [&](int ring, int seg) {
    return on_unit_sphere(kPi * static_cast<float>(ring) / static_cast<float>(rings), ring, rings, seg, segments);
  };
  // Wound as the box's and the cylinder's faces are, so one rule tells their fronts.
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      out.push_back(at(r, s));
      out.push_back(at(r + 1, s + 1));
      out.push_back(at(r + 1, s));
      out.push_back(at(r, s));
      out.push_back(at(r, s + 1));
      out.push_back(at(r + 1, s + 1));
    }
  }
}

// The sky's dome: from the zenith to a little below the horizon, its rings closer together
// towards the horizon, where the colour changes fastest. Below the horizon the sky is the
// horizon's colour, which the view is cleared to (the fog's): the dome ends with the first ring
// below it, and the rasterizer is spared the band under it that the ground hides anyway.
void add_dome(std::vector<Vertex3D>& out, int rings = 12, int segments = 24) {
  constexpr float kPi = 3.14159265358979f;
  constexpr float kRim = kPi * (100.0f / 180.0f);  // where ring `rings` would lie: 10 degrees below
  auto theta = [&](int ring) {
    const float f = 1.0f - static_cast<float>(ring) / static_cast<float>(rings);
    return kRim * (1.0f - f * f);
  };
  auto at = [&](int ring, int seg) { return on_unit_sphere(theta(ring), ring, rings, seg, segments); };
  for (int r = 0; r < rings && theta(r) < kPi * 0.5f; ++r) {
    for (int s = 0; s < segments; ++s) {
      out.insert(out.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    }
  }
}

void add_cylinder(std::vector<Vertex3D>& out, int segments = 16) {
  constexpr float kPi = 3.14159265358979f;
  for (int s = 0; s < segments; ++s) {
    const float a0 = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    const float a1 = 2 * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
    const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const float u0 = static_cast<float>(s) / static_cast<float>(segments);
    const float u1 = static_cast<float>(s + 1) / static_cast<float>(segments);
    const Vertex3D b0{c0 * 0.5f, -0.5f, s0 * 0.5f, c0, 0, s0, u0, 1};
    const Vertex3D b1{c1 * 0.5f, -0.5f, s1 * 0.5f, c1, 0, s1, u1, 1};
    const Vertex3D t0{c0 * 0.5f, 0.5f, s0 * 0.5f, c0, 0, s0, u0, 0};
    const Vertex3D t1{c1 * 0.5f, 0.5f, s1 * 0.5f, c1, 0, s1, u1, 0};
    out.insert(out.end(), {b0, t0, t1, b0, t1, b1});
    out.push_back({0, 0.5f, 0, 0, 1, 0, 0.5f, 0.5f});
    out.push_back({t1.px, 0.5f, t1.pz, 0, 1, 0, 0.5f + c1 * 0.5f, 0.5f + s1 * 0.5f});
    out.push_back({t0.px, 0.5f, t0.pz, 0, 1, 0, 0.5f + c0 * 0.5f, 0.5f + s0 * 0.5f});
    out.push_back({0, -0.5f, 0, 0, -1, 0, 0.5f, 0.5f});
    out.push_back({b0.px, -0.5f, b0.pz, 0, -1, 0, 0.5f + c0 * 0.5f, 0.5f + s0 * 0.5f});
    out.push_back({b1.px, -0.5f, b1.pz, 0, -1, 0, 0.5f + c1 * 0.5f, 0.5f + s1 * 0.5f});
  }
}

void add_plane(std::vector<Vertex3D>& out) {
  // Lies in XZ facing +Y; texture v runs along +Z (the road's direction of travel).
  const Vertex3D a{-0.5f, 0, -0.5f, 0, 1, 0, 0, 1};
  const Vertex3D b{0.5f, 0, -0.5f, 0, 1, 0, 1, 1};
  const Vertex3D c{0.5f, 0, 0.5f, 0, 1, 0, 1, 0};
  const Vertex3D d{-0.5f, 0, 0.5f, 0, 1, 0, 0, 0};
  out.insert(out.end(), {a, b, c, a, c, d});
}

void add_grid(std::vector<Vertex3D>& out) {
  // The plane's layout, cut into kCells x kCells.
  constexpr int kCells = 10;
  auto at = [](int i, int j) {
    const float u = static_cast<float>(i) / kCells;
    const float v = static_cast<float>(j) / kCells;
    return Vertex3D{u - 0.5f, 0, v - 0.5f, 0, 1, 0, u, 1 - v};
  };
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      out.insert(out.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  }
}

void add_quad(std::vector<Vertex3D>& out) {
  // Lies in XY facing -Z (toward a camera looking down +Z).
  const Vertex3D a{-0.5f, -0.5f, 0, 0, 0, -1, 0, 1};
  const Vertex3D b{0.5f, -0.5f, 0, 0, 0, -1, 1, 1};
  const Vertex3D c{0.5f, 0.5f, 0, 0, 0, -1, 1, 0};
  const Vertex3D d{-0.5f, 0.5f, 0, 0, 0, -1, 0, 0};
  out.insert(out.end(), {a, b, c, a, c, d});
}

// The unit and content meshes' columns, from the bound array buffer into the bound vertex array.
void vertex_layout() {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex3D));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, px)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, u)));
}

GLuint make_sampler(GLint wrap, GLint min_filter) {
  GLuint s = 0;
  glGenSamplers(1, &s);
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min_filter);
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return s;
}

}  // namespace

GlDevice::GlDevice() = default;

GlDevice::~GlDevice() {
  for (auto& [ptr, entry] : cache_) glDeleteTextures(1, &entry.name);
  for (auto& [ptr, entry] : mesh_cache_) {
    glDeleteBuffers(1, &entry.vbo);
    glDeleteBuffers(1, &entry.ibo);
    glDeleteVertexArrays(1, &entry.vao);
  }
  for (Mesh& m : meshes_) {
    glDeleteBuffers(1, &m.ibo);
    glDeleteBuffers(1, &m.vbo);
    glDeleteVertexArrays(1, &m.vao);
  }
  glDeleteBuffers(1, &vbo_2d_);
  glDeleteVertexArrays(1, &vao_2d_);
  glDeleteFramebuffers(1, &offscreen_fbo_);
  glDeleteTextures(1, &offscreen_color_);
  glDeleteTextures(1, &offscreen_copy_);
  glDeleteRenderbuffers(1, &offscreen_depth_);
  glDeleteTextures(1, &white_);
  glDeleteTextures(1, &font_texture_);
  glDeleteSamplers(1, &sampler_repeat_);
  glDeleteSamplers(1, &sampler_clamp_);
  glDeleteSamplers(1, &sampler_font_);
  for (LitProgram& p : lit_) glDeleteProgram(p.id);
  glDeleteProgram(depth_.id);
  glDeleteProgram(depth_instanced_.id);
  glDeleteProgram(program_sky_);
  glDeleteProgram(program_sun_);
  glDeleteFramebuffers(1, &shadow_fbo_);
  glDeleteTextures(1, &shadow_map_);
  glDeleteFramebuffers(1, &keep_fbo_);
  glDeleteTextures(1, &keep_map_);
  glDeleteBuffers(1, &instance_vbo_);
  for (unsigned& vao : instanced_vaos_) glDeleteVertexArrays(1, &vao);
  for (const unsigned p : programs_2d_) glDeleteProgram(p);
}

void GlDevice::use_program(unsigned id) {
  if (id == bound_program_) return;
  glUseProgram(id);
  bound_program_ = id;
}

void GlDevice::bind_vao(unsigned vao) {
  if (vao == bound_vao_) return;
  glBindVertexArray(vao);
  bound_vao_ = vao;
}

void GlDevice::bind_texture(unsigned name) {
  if (name == bound_texture_) return;
  glBindTexture(GL_TEXTURE_2D, name);
  bound_texture_ = name;
}

void GlDevice::bind_sampler(unsigned sampler) {
  if (sampler == bound_sampler_) return;
  glBindSampler(0, sampler);
  bound_sampler_ = sampler;
}

void GlDevice::bind_array_buffer(unsigned buffer) {
  if (buffer == bound_array_buffer_) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  bound_array_buffer_ = buffer;
}

void GlDevice::delete_texture(unsigned& name) {
  if (name == bound_texture_) bound_texture_ = kUnknown;
  glDeleteTextures(1, &name);
  name = 0;
}

void GlDevice::delete_buffer(unsigned& name) {
  if (name == bound_array_buffer_) bound_array_buffer_ = kUnknown;
  glDeleteBuffers(1, &name);
  name = 0;
}

void GlDevice::delete_program(unsigned& id) {
  if (id == bound_program_) bound_program_ = kUnknown;
  glDeleteProgram(id);
  id = 0;
}

void GlDevice::set_uniform(int location, float& last, float value) {
  if (value == last) return;
  glUniform1f(location, value);
  last = value;
}

void GlDevice::set_uniform(int location, int& last, int value) {
  if (value == last) return;
  glUniform1i(location, value);
  last = value;
}

void GlDevice::set_uniform(int location, std::array<float, 4>& last, const std::array<float, 4>& value) {
  if (value == last) return;
  glUniform4f(location, value[0], value[1], value[2], value[3]);
  last = value;
}

bool GlDevice::init(FontAtlas* font, std::string& error) {
  // Only what the first frame (the splash: a clear and 2D) draws with: the lit shader's variants
  // and the sky compile when first drawn with, or in prepare_world.
  for (std::size_t i = 0; i < programs_2d_.size(); ++i) {
    programs_2d_[i] = link(kVertex2d, kFragment2d, error, kDefines2d[i]);
    if (programs_2d_[i] == 0) return false;
    u2_proj_[i] = glGetUniformLocation(programs_2d_[i], "u_proj");
    use_program(programs_2d_[i]);
    glUniform1i(glGetUniformLocation(programs_2d_[i], "u_tex"), 0);
  }

  for (int s = 0; s < kMeshShapes; ++s) build_mesh(static_cast<MeshShape>(s));
  glGenBuffers(1, &instance_vbo_);

  // One mip level per sample: blending two levels doubles the texture work of every pixel.
  sampler_repeat_ = make_sampler(GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST);
  sampler_clamp_ = make_sampler(GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR);
  sampler_font_ = make_sampler(GL_CLAMP_TO_EDGE, GL_LINEAR);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  bind_texture(white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glGenerateMipmap(GL_TEXTURE_2D);

  if (font != nullptr && font->loaded() && !font->bitmap().empty()) {
    glGenTextures(1, &font_texture_);
    bind_texture(font_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->width(), font->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font->bitmap().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    font->release_bitmap();
  }

  glGenVertexArrays(1, &vao_2d_);
  glGenBuffers(1, &vbo_2d_);
  bind_vao(vao_2d_);
  bind_array_buffer(vbo_2d_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex2D));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, r)));

  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

bool GlDevice::prepare_world(std::string& error) {
  if (lit_program(kLitPlain) != nullptr) return true;
  error = feature_error_;
  return false;
}

void GlDevice::build_mesh(MeshShape shape) {
  std::vector<Vertex3D> v;
  switch (shape) {
    case MeshShape::Box:
      add_box(v);
      break;
    case MeshShape::Sphere:
      add_sphere(v);
      break;
    case MeshShape::Cylinder:
      add_cylinder(v);
      break;
    case MeshShape::Plane:
      add_plane(v);
      break;
    case MeshShape::Quad:
      add_quad(v);
      break;
    case MeshShape::Grid:
      add_grid(v);
      break;
    case MeshShape::SphereLow:
      add_sphere(v, 6, 9);
      break;
    case MeshShape::CylinderLow:
      add_cylinder(v, 7);
      break;
    case MeshShape::Dome:
      add_dome(v);
      break;
  }
  // Shared corners once, drawn by index: a software driver shades each vertex it is handed, and
  // reuses a shaded vertex only when an index repeats it.
  std::vector<Vertex3D> unique;
  std::vector<std::uint32_t> indices;
  std::map<std::array<float, 8>, std::uint32_t> seen;
  for (const Vertex3D& x : v) {
    const std::array<float, 8> key{x.px, x.py, x.pz, x.nx, x.ny, x.nz, x.u, x.v};
    auto [it, added] = seen.try_emplace(key, static_cast<std::uint32_t>(unique.size()));
    if (added) unique.push_back(x);
    indices.push_back(it->second);
  }
  Mesh& m = meshes_[static_cast<std::size_t>(shape)];
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  bind_vao(m.vao);
  bind_array_buffer(m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(unique.size() * sizeof(Vertex3D)), unique.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  vertex_layout();
  m.count = static_cast<int>(indices.size());
}

unsigned GlDevice::texture(const Texture& picture) {
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->rgba.size() < static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 4) {
    return white_;
  }
  auto it = cache_.find(picture.get());
  if (it != cache_.end()) {
    if (it->second.picture.lock() == picture) return it->second.name;
    // The picture that lived here is gone and a new one took its address.
    delete_texture(it->second.name);
    cache_.erase(it);
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  bind_texture(name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               picture->rgba.data());
  const std::vector<MipLevel> levels = mip_chain(picture->width, picture->height, picture->rgba.data());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, levels[i].width, levels[i].height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, levels[i].rgba.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  cache_.emplace(picture.get(), CachedTexture{picture, name});
  return name;
}

void GlDevice::collect_garbage() {
  bool freed = false;
  for (auto it = mesh_cache_.begin(); it != mesh_cache_.end();) {
    if (it->second.mesh.expired()) {
      delete_buffer(it->second.vbo);
      delete_buffer(it->second.ibo);
      if (it->second.vao == bound_vao_) bound_vao_ = kUnknown;
      glDeleteVertexArrays(1, &it->second.vao);
      it = mesh_cache_.erase(it);
      freed = true;
    } else {
      ++it;
    }
  }
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.picture.expired()) {
      delete_texture(it->second.name);
      it = cache_.erase(it);
      freed = true;
    } else {
      ++it;
    }
  }
#if defined(__GLIBC__)
  // What a scene left behind goes back to the system: the allocator keeps freed pages for reuse,
  // and the next scene's load would otherwise stack its own peak on top of them.
  if (freed) malloc_trim(0);
#else
  static_cast<void>(freed);  // the browser's heap gives nothing back to hand over
#endif
}

GlDevice::LitProgram* GlDevice::lit_program(int variant) {
  LitProgram& p = lit_[static_cast<std::size_t>(variant)];
  if (p.tried) return p.id != 0 ? &p : nullptr;
  p.tried = true;
  std::string defines;
  if ((variant & kLitInstanced) != 0) defines += "#define INSTANCED 1\n";
  if ((variant & kLitUntextured) != 0) defines += "#define UNTEXTURED 1\n";
  if ((variant & kLitGlossy) != 0) defines += "#define GLOSSY 1\n";
  if ((variant & kLitShadowed) != 0)
    defines += "#define SHADOWS 1\n#define SHADOW_TAPS " + std::to_string(shadow_taps_) + "\n";
  if (skip_.fog) defines += "#define NO_FOG 1\n";
  if (skip_.lighting) defines += "#define NO_LIGHT 1\n";
  std::string error;
  p.id = link(kVertex3d, kFragment3d, error, defines.c_str());
  if (p.id == 0) {
    if (feature_error_.empty()) feature_error_ = error;
    return nullptr;
  }
  auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  p.mvp = at("u_mvp");
  p.model = at("u_model");
  p.normal = at("u_normal_matrix");
  p.view_projection = at("u_view_projection");
  p.color = at("u_color");
  p.tex = at("u_tex");
  p.uv = at("u_uv");
  p.light_dir = at("u_light_dir");
  p.light_color = at("u_light_color");
  p.ambient = at("u_ambient");
  p.fog_color = at("u_fog_color");
  p.fog = at("u_fog");
  p.eye = at("u_eye");
  p.unlit = at("u_unlit");
  p.specular = at("u_specular");
  p.point_count = at("u_point_count");
  p.point_pos = at("u_point_pos");
  p.point_color = at("u_point_color");
  p.shadow_matrix = at("u_shadow_matrix");
  p.shadow_map = at("u_shadow_map");
  p.shadow_texel = at("u_shadow_texel");
  p.shadow_offset = at("u_shadow_offset");
  p.shadow_reach = at("u_shadow_reach");
  use_program(p.id);
  glUniform1i(p.tex, 0);
  if (p.shadow_map >= 0) glUniform1i(p.shadow_map, 1);
  p.view_serial = 0;
  current_ = nullptr;
  return &p;
}

void GlDevice::use_lit(LitProgram& p) {
  use_program(p.id);
  current_ = &p;
  if (p.view_serial == view_serial_) return;
  // Each program keeps its own uniforms: hand it this view's the first time it draws in it.
  p.view_serial = view_serial_;
  const SceneLighting& l = view_lighting_;
  const Vec3 d = l.light_direction.normalized();
  glUniform3f(p.light_dir, d.x, d.y, d.z);
  glUniform3f(p.light_color, l.light_color.r * l.light_intensity, l.light_color.g * l.light_intensity,
              l.light_color.b * l.light_intensity);
  glUniform3f(p.ambient, l.ambient.r, l.ambient.g, l.ambient.b);
  glUniform3f(p.fog_color, l.fog_color.r, l.fog_color.g, l.fog_color.b);
  glUniform2f(p.fog, l.fog_start, l.fog_end);
  glUniform3f(p.eye, view_eye_.x, view_eye_.y, view_eye_.z);
  if (p.view_projection >= 0) glUniformMatrix4fv(p.view_projection, 1, GL_FALSE, view_projection_.m.data());
  if (p.shadow_matrix >= 0) glUniformMatrix4fv(p.shadow_matrix, 1, GL_FALSE, shadow_matrix_.m.data());
  if (p.shadow_offset >= 0) glUniform1f(p.shadow_offset, shadow_offset_);
  if (p.shadow_reach >= 0) glUniform3f(p.shadow_reach, shadow_reach_.x, shadow_reach_.y, shadow_reach_.z);
  if (p.shadow_texel >= 0) glUniform1f(p.shadow_texel, shadow_size_ > 0 ? 1.0f / static_cast<float>(shadow_size_) : 0);
}

void GlDevice::begin_3d(const Mat4& view_projection, Vec3 eye, const SceneLighting& l) {
  view_projection_ = view_projection;
  view_eye_ = eye;
  view_lighting_.light_direction = l.light_direction;
  view_lighting_.light_color = l.light_color;
  view_lighting_.light_intensity = l.light_intensity;
  view_lighting_.ambient = l.ambient;
  view_lighting_.fog_color = l.fog_color;
  view_lighting_.fog_start = l.fog_start;
  view_lighting_.fog_end = l.fog_end;
  ++view_serial_;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  culling_ = false;
  glDisable(GL_BLEND);
  blending_ = false;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // No program yet: the first draw picks its variant (and compiles it if it must). A view with
  // nothing in it, such as the splash's, compiles none.
  current_ = nullptr;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_receiving_ ? shadow_map_ : white_);
  glBindSampler(1, 0);  // the map's own comparison and filter
  glActiveTexture(GL_TEXTURE0);
  bind_sampler(sampler_repeat_);
}

void GlDevice::set_blending(bool on) {
  blending_ = on;
  if (on) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}

void GlDevice::use_shadow_taps(int taps) {
  taps = taps > 1 ? 4 : 1;
  if (taps == shadow_taps_) return;
  // The taps are compiled in: build the shadowed variants again for the new count.
  for (std::size_t v = 0; v < lit_.size(); ++v) {
    if ((v & kLitShadowed) == 0) continue;
    LitProgram& p = lit_[v];
    delete_program(p.id);
    p = LitProgram{};
  }
  shadow_taps_ = taps;
  current_ = nullptr;
}

bool GlDevice::make_depth_target(unsigned& fbo, unsigned& texture, int size) {
  if (fbo == 0) {
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &texture);
  }
  bind_texture(texture);
  // 16 bits: a few millimetres across the map's depth range is plenty, and a software driver
  // clears and reads half the bytes of a 24-bit map.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    if (feature_error_.empty()) feature_error_ = "the shadow map's framebuffer is incomplete";
    glDeleteFramebuffers(1, &fbo);
    delete_texture(texture);
    fbo = 0;
  }
  return complete;
}

void GlDevice::start_depth_pass(int size, const Mat4& light_view_projection) {
  bind_target(shadow_fbo_);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Depth pushed away from the light a little, more on slopes, so a surface does not shadow
  // itself in stripes.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  view_projection_ = light_view_projection;
  depth_pass_ = true;
  current_ = nullptr;
  use_program(depth_instanced_.id);
  glUniformMatrix4fv(depth_instanced_.view_projection, 1, GL_FALSE, light_view_projection.m.data());
}

bool GlDevice::begin_shadow_map(int size, const Mat4& light_view_projection, int taps) {
  size = std::clamp(size, 16, 4096);
  use_shadow_taps(taps);
  if (depth_.id == 0) {
    std::string error;
    depth_.id = link(kVertexDepth, kFragmentDepth, error);
    depth_instanced_.id = depth_.id != 0 ? link(kVertexDepth, kFragmentDepth, error, "#define INSTANCED 1\n") : 0;
    if (depth_instanced_.id == 0) {
      if (feature_error_.empty()) feature_error_ = error;
      return false;
    }
    depth_.mvp = glGetUniformLocation(depth_.id, "u_mvp");
    depth_instanced_.view_projection = glGetUniformLocation(depth_instanced_.id, "u_view_projection");
  }
  if (shadow_fbo_ == 0 || size != shadow_size_) {
    shadow_size_ = 0;
    if (!make_depth_target(shadow_fbo_, shadow_map_, size)) return false;
    shadow_size_ = size;
  }
  ++shadow_serial_;
  kept_patches_.clear();  // the whole map is drawn afresh: nothing to put back
  start_depth_pass(size, light_view_projection);
  glClear(GL_DEPTH_BUFFER_BIT);
  return true;
}

bool GlDevice::begin_shadow_patches(int size, const Mat4& light_view_projection, int taps,
                                    const std::vector<ShadowPatch>& patches) {
  size = std::clamp(size, 16, 4096);
  if (shadow_fbo_ == 0 || size != shadow_size_ || depth_.id == 0) return false;
  for (const ShadowPatch& p : patches) {
    if (p.x < 0 || p.y < 0 || p.w <= 0 || p.h <= 0 || p.x + p.w > size || p.y + p.h > size || p.kept_x < 0 ||
        p.kept_y < 0 || p.kept_x + p.w > kShadowKeepSize || p.kept_y + p.h > kShadowKeepSize) {
      return false;
    }
  }
  if (keep_fbo_ == 0 && !make_depth_target(keep_fbo_, keep_map_, kShadowKeepSize)) return false;
  use_shadow_taps(taps);
  // Depth copies texel for texel between maps of one format: no filtering, no shader. A blit
  // honours the scissor, so none is set.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, keep_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow_fbo_);
  for (const ShadowPatch& p : kept_patches_) {
    glBlitFramebuffer(p.kept_x, p.kept_y, p.kept_x + p.w, p.kept_y + p.h, p.x, p.y, p.x + p.w, p.y + p.h,
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, shadow_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, keep_fbo_);
  for (const ShadowPatch& p : patches) {
    glBlitFramebuffer(p.x, p.y, p.x + p.w, p.y + p.h, p.kept_x, p.kept_y, p.kept_x + p.w, p.kept_y + p.h,
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  kept_patches_ = patches;
  start_depth_pass(size, light_view_projection);
  glEnable(GL_SCISSOR_TEST);
  // Until the first clip_shadow nothing may be drawn over the map.
  glScissor(0, 0, 0, 0);
  return true;
}

void GlDevice::clip_shadow(const ShadowPatch& p) {
  if (!depth_pass_) return;
  glEnable(GL_SCISSOR_TEST);
  glScissor(p.x, p.y, std::max(p.w, 0), std::max(p.h, 0));
}

void GlDevice::end_shadow_map() {
  if (!depth_pass_) return;
  depth_pass_ = false;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SCISSOR_TEST);
  bind_target(0);
}

void GlDevice::cull_back_faces(bool closed_shape, bool mirrored) {
  // The shadow pass draws every face: what the sun sees of a thing is its back seen from here.
  // Something see-through shows its far side through its near one.
  const bool on = closed_shape && !depth_pass_ && !blending_;
  if (on != culling_) {
    culling_ = on;
    if (on) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
  }
  const int front = mirrored ? GL_CCW : GL_CW;
  if (on && front != front_face_) {
    // The world's axes are left-handed: a face wound anticlockwise about its outward normal
    // reaches the screen clockwise.
    front_face_ = front;
    glFrontFace(static_cast<GLenum>(front));
  }
}

DrawCategory GlDevice::drawing() const {
  return depth_pass_ ? DrawCategory::Shadow : offscreen_ ? DrawCategory::Minimap : category_;
}

void GlDevice::count(int indices, std::size_t instances) {
  hand_over(drawing(), static_cast<std::uint64_t>(indices / 3) * instances);
}

void GlDevice::bind_target(unsigned framebuffer) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  ++target_switches_;
  pacer_.flushed();
}

void GlDevice::hand_over(DrawCategory c, std::uint64_t triangles) {
  if (pacer_.before_draw(triangles)) {
    glFlush();
    ++flushes_;
  }
  counters_.add(c, triangles);
}

void GlDevice::set_skip(const BenchSkip& skip) {
  skip_ = skip;
  // Fog and light are compiled in: every lit variant is built again on its next use.
  for (LitProgram& p : lit_) {
    delete_program(p.id);
    p = LitProgram{};
  }
  current_ = nullptr;
}

void GlDevice::set_shadow_receiving(bool on, const Mat4& texture_matrix, float normal_offset, Vec3 reach) {
  shadow_receiving_ = on && shadow_map_ != 0;
  shadow_matrix_ = texture_matrix;
  shadow_offset_ = normal_offset;
  shadow_reach_ = reach;
}

void GlDevice::draw_mesh(MeshShape shape, const SurfaceParams& p) {
  if (!skip_.draws(drawing())) return;
  const Mesh& m = meshes_[static_cast<std::size_t>(shape)];
  set_surface(p);
  count(m.count);
  cull_back_faces(closed(shape), mirrors(p.model));
  bind_vao(m.vao);
  glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
}

unsigned GlDevice::instanced_vao(MeshShape shape) {
  unsigned& vao = instanced_vaos_[static_cast<std::size_t>(shape)];
  if (vao != 0) return vao;
  // A vertex array of its own: the single draws' arrays stay as they are, and an instanced draw
  // hands over its instances and nothing else.
  const Mesh& m = meshes_[static_cast<std::size_t>(shape)];
  glGenVertexArrays(1, &vao);
  bind_vao(vao);
  bind_array_buffer(m.vbo);
  vertex_layout();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  bind_array_buffer(instance_vbo_);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(3 + c);
    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Instance, model) + c * 4 * sizeof(float)));
    glVertexAttribDivisor(3 + c, 1);
  }
  glEnableVertexAttribArray(7);
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Instance, color)));
  glVertexAttribDivisor(7, 1);
  return vao;
}

void GlDevice::draw_instanced(MeshShape shape, const std::vector<Instance>& instances, const SurfaceParams& p) {
  if (instances.empty() || !skip_.draws(drawing())) return;
  static_assert(sizeof(Instance) == 20 * sizeof(float), "an instance is 16 floats of matrix and 4 of colour");
  const Mesh& m = meshes_[static_cast<std::size_t>(shape)];
  if (depth_pass_) {
    use_program(depth_instanced_.id);
  } else {
    LitProgram* program = lit_program(lit_variant(p) | kLitInstanced);
    if (program == nullptr) {
      // No instancing here: the same picture one draw at a time.
      SurfaceParams single = p;
      for (const Instance& i : instances) {
        single.model = i.model;
        single.color = i.color;
        single.light_count = 0;
        draw_mesh(shape, single);
      }
      return;
    }
    use_lit(*program);
    set_uniform(program->specular, program->last_specular, p.specular);
    set_uniform(program->point_count, program->last_point_count, 0);
    set_uniform(program->uv, program->last_uv, {p.uv_scale.x, p.uv_scale.y, p.uv_offset.x, p.uv_offset.y});
    set_uniform(program->unlit, program->last_unlit, p.unlit ? 1 : 0);
    bind_texture(textured(p) ? p.texture : white_);
  }
  count(m.count, instances.size());
  cull_back_faces(closed(shape) && std::none_of(instances.begin(), instances.end(),
                                                [](const Instance& i) { return mirrors(i.model); }),
                  false);
  bind_vao(instanced_vao(shape));
  // Fresh storage each draw: a software driver still reading the last draw's instances would
  // make a write into the same storage wait for it.
  bind_array_buffer(instance_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(),
               GL_STREAM_DRAW);
  glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(instances.size()));
}

void GlDevice::draw_custom(const MeshHandle& mesh, const SurfaceParams& p) {
  if (!mesh || mesh->indices.empty() || mesh->vertices.empty() || !skip_.draws(drawing())) return;
  auto it = mesh_cache_.find(mesh.get());
  if (it != mesh_cache_.end() && it->second.mesh.lock() != mesh) {
    // The mesh that lived here is gone and a new one took its address.
    delete_buffer(it->second.vbo);
    delete_buffer(it->second.ibo);
    if (it->second.vao == bound_vao_) bound_vao_ = kUnknown;
    glDeleteVertexArrays(1, &it->second.vao);
    mesh_cache_.erase(it);
    it = mesh_cache_.end();
  }
  if (it == mesh_cache_.end()) {
    CachedMesh c;
    c.mesh = mesh;
    glGenVertexArrays(1, &c.vao);
    glGenBuffers(1, &c.vbo);
    glGenBuffers(1, &c.ibo);
    bind_vao(c.vao);
    bind_array_buffer(c.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
    vertex_layout();
    it = mesh_cache_.emplace(mesh.get(), c).first;
    upload(it->second, *mesh);
  } else if (it->second.revision != mesh->revision) {
    upload(it->second, *mesh);
  }
  set_surface(p);
  count(it->second.count);
  cull_back_faces(mesh->one_sided, mirrors(p.model));
  bind_vao(it->second.vao);
  glDrawElements(GL_TRIANGLES, it->second.count, GL_UNSIGNED_INT, nullptr);
}

void GlDevice::upload(CachedMesh& c, const pitlane::Mesh& mesh) {
  // A mesh rewritten every frame (skid marks) comes through here each time: the staging copy
  // is kept, so once it has grown an upload allocates nothing.
  static_assert(sizeof(Vertex3D) == 8 * sizeof(float));
  upload_scratch_.resize(mesh.vertices.size() * 8);
  float* out = upload_scratch_.data();
  for (const MeshVertex& mv : mesh.vertices) {
    *out++ = mv.position.x;
    *out++ = mv.position.y;
    *out++ = mv.position.z;
    *out++ = mv.normal.x;
    *out++ = mv.normal.y;
    *out++ = mv.normal.z;
    *out++ = mv.uv.x;
    *out++ = mv.uv.y;
  }
  const GLenum usage = mesh.revision == 0 ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
  bind_vao(c.vao);
  bind_array_buffer(c.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_scratch_.size() * sizeof(float)), upload_scratch_.data(),
               usage);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), usage);
  c.count = static_cast<int>(mesh.indices.size());
  c.revision = mesh.revision;
}

void GlDevice::set_surface(const SurfaceParams& p) {
  const Mat4 mvp = view_projection_ * p.model;
  if (depth_pass_) {
    use_program(depth_.id);
    glUniformMatrix4fv(depth_.mvp, 1, GL_FALSE, mvp.m.data());
    return;
  }
  LitProgram* program = lit_program(lit_variant(p));
  if (program == nullptr) program = lit_program(kLitPlain);
  if (program == nullptr) return;
  use_lit(*program);
  glUniformMatrix4fv(program->mvp, 1, GL_FALSE, mvp.m.data());
  glUniformMatrix4fv(program->model, 1, GL_FALSE, p.model.m.data());
  const std::array<float, 9> normal = p.model.normal_matrix();
  glUniformMatrix3fv(program->normal, 1, GL_FALSE, normal.data());
  set_uniform(program->specular, program->last_specular, p.specular);
  const int count = std::clamp(p.light_count, 0, SurfaceParams::kMaxLights);
  std::array<float, std::size_t{4} * SurfaceParams::kMaxLights> pos{};
  std::array<float, std::size_t{3} * SurfaceParams::kMaxLights> col{};
  for (int i = 0; i < count; ++i) {
    const PointLight& l = p.lights[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::size_t>(i);
    pos[k * 4 + 0] = l.position.x;
    pos[k * 4 + 1] = l.position.y;
    pos[k * 4 + 2] = l.position.z;
    pos[k * 4 + 3] = l.range;
    col[k * 3 + 0] = l.color.r * l.intensity;
    col[k * 3 + 1] = l.color.g * l.intensity;
    col[k * 3 + 2] = l.color.b * l.intensity;
  }
  set_uniform(program->point_count, program->last_point_count, count);
  if (count > 0) {
    glUniform4fv(program->point_pos, count, pos.data());
    glUniform3fv(program->point_color, count, col.data());
  }
  set_uniform(program->color, program->last_color, {p.color.r, p.color.g, p.color.b, p.color.a});
  set_uniform(program->uv, program->last_uv, {p.uv_scale.x, p.uv_scale.y, p.uv_offset.x, p.uv_offset.y});
  set_uniform(program->unlit, program->last_unlit, p.unlit ? 1 : 0);
  bind_texture(textured(p) ? p.texture : white_);
}

bool GlDevice::textured(const SurfaceParams& p) const {
  return p.texture != 0 && p.texture != white_ && !skip_.textures;
}

int GlDevice::lit_variant(const SurfaceParams& p) const {
  int variant = textured(p) ? kLitPlain : kLitUntextured;
  if (p.receive_shadow && shadow_receiving_) variant |= kLitShadowed;
  if (p.specular > 0 && !p.unlit) variant |= kLitGlossy;
  return variant;
}

void GlDevice::draw_sky(const Mat4& projection, Quat view_rotation, Color horizon, Color zenith, Vec3 sun_towards,
                        Color sun) {
  if (!skip_.draws(DrawCategory::Sky)) return;
  if (program_sky_ == 0) {
    std::string error;
    program_sky_ = link(kVertexSky, kFragmentSky, error);
    program_sun_ = program_sky_ != 0 ? link(kVertexSky, kFragmentSky, error, "#define SUN 1\n") : 0;
    if (program_sun_ == 0) {
      if (feature_error_.empty()) feature_error_ = error;
      delete_program(program_sky_);
      return;
    }
    us_mvp_ = glGetUniformLocation(program_sky_, "u_mvp");
    us_horizon_ = glGetUniformLocation(program_sky_, "u_horizon");
    us_zenith_ = glGetUniformLocation(program_sky_, "u_zenith");
    uu_mvp_ = glGetUniformLocation(program_sun_, "u_mvp");
    uu_sun_ = glGetUniformLocation(program_sun_, "u_sun");
  }
  // The eye at the centre: the sky is infinitely far, whatever the camera's position.
  const Mat4 sky_vp = projection * Mat4::view(Vec3::zero(), view_rotation);
  cull_back_faces(false, false);  // the dome is seen from inside
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  use_program(program_sky_);
  current_ = nullptr;
  const Mat4 dome = sky_vp * Mat4::scaling({100, 100, 100});
  glUniformMatrix4fv(us_mvp_, 1, GL_FALSE, dome.m.data());
  glUniform3f(us_horizon_, horizon.r, horizon.g, horizon.b);
  glUniform3f(us_zenith_, zenith.r, zenith.g, zenith.b);
  const Mesh& m = meshes_[static_cast<std::size_t>(MeshShape::Dome)];
  hand_over(DrawCategory::Sky, static_cast<std::uint64_t>(m.count / 3));
  bind_vao(m.vao);
  glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
  if (sun_towards.sqr_length() > 1e-6f && sun.r + sun.g + sun.b > 0.0f) {
    // The disc and its glow add to the sky behind them.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    use_program(program_sun_);
    const Vec3 towards = sun_towards.normalized();
    const Mat4 quad = sky_vp * Mat4::trs(towards * 50.0f, Quat::look_rotation(towards), {22, 22, 1});
    glUniformMatrix4fv(uu_mvp_, 1, GL_FALSE, quad.m.data());
    glUniform3f(uu_sun_, sun.r, sun.g, sun.b);
    const Mesh& q = meshes_[static_cast<std::size_t>(MeshShape::Quad)];
    hand_over(DrawCategory::Sky, static_cast<std::uint64_t>(q.count / 3));
    bind_vao(q.vao);
    glDrawElements(GL_TRIANGLES, q.count, GL_UNSIGNED_INT, nullptr);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
  }
  glDepthMask(GL_TRUE);
}

void GlDevice::begin_offscreen(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (offscreen_fbo_ == 0) {
    glGenFramebuffers(1, &offscreen_fbo_);
    glGenTextures(1, &offscreen_color_);
    if constexpr (kShowOffscreenCopy) glGenTextures(1, &offscreen_copy_);
    glGenRenderbuffers(1, &offscreen_depth_);
  }
  bind_target(offscreen_fbo_);
  offscreen_ = true;
  if (width != offscreen_w_ || height != offscreen_h_) {
    offscreen_w_ = width;
    offscreen_h_ = height;
    if constexpr (kShowOffscreenCopy) {
      bind_texture(offscreen_copy_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    bind_texture(offscreen_color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, offscreen_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreen_color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, offscreen_depth_);
  }
}

unsigned GlDevice::end_offscreen() {
  // Shown from a copy where sampling the target itself made every draw queued before it finish
  // first, in every frame the picture was shown (kShowOffscreenCopy); the copy waits for the
  // picture alone, and only in the frames it is drawn in.
  if constexpr (kShowOffscreenCopy) {
    bind_texture(offscreen_copy_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, offscreen_w_, offscreen_h_);
  }
  bind_target(0);
  offscreen_ = false;
  return kShowOffscreenCopy ? offscreen_copy_ : offscreen_color_;
}

void GlDevice::begin_2d(int width, int height) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  culling_ = false;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const Mat4 proj = Mat4::orthographic(0, static_cast<float>(width > 0 ? width : 1), 0,
                                       static_cast<float>(height > 0 ? height : 1), -1, 1);
  for (std::size_t i = 0; i < programs_2d_.size(); ++i) {
    use_program(programs_2d_[i]);
    glUniformMatrix4fv(u2_proj_[i], 1, GL_FALSE, proj.m.data());
  }
  glActiveTexture(GL_TEXTURE0);
  batch_.clear();
  batch_texture_ = white_;
  batch_mode_ = BatchMode::Picture;
}

void GlDevice::set_batch(unsigned texture, BatchMode mode) {
  if (texture == batch_texture_ && mode == batch_mode_) return;
  flush_2d();
  batch_texture_ = texture;
  batch_mode_ = mode;
}

void GlDevice::push_vertex(float x, float y, float u, float v, Color c) {
  batch_.push_back({x, y, u, v, c.r, c.g, c.b, c.a});
}

void GlDevice::quad(float x0, float y0, float x1, float y1, Color color, unsigned texture, float u0, float v0, float u1,
                    float v1) {
  if (color.a <= 0.0f) return;
  if (texture == 0 || texture == white_) {
    // Full opacity hides what is under it: nothing to blend with.
    set_batch(white_, color.a >= 1.0f ? BatchMode::Solid : BatchMode::Plain);
  } else {
    set_batch(texture, BatchMode::Picture);
  }
  push_vertex(x0, y0, u0, v1, color);
  push_vertex(x1, y0, u1, v1, color);
  push_vertex(x1, y1, u1, v0, color);
  push_vertex(x0, y0, u0, v1, color);
  push_vertex(x1, y1, u1, v0, color);
  push_vertex(x0, y1, u0, v0, color);
}

void GlDevice::fan(float cx, float cy, const std::vector<Vec2>& rim, Color color) {
  if (color.a <= 0.0f || rim.size() < 2) return;
  set_batch(white_, BatchMode::Plain);
  for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
    push_vertex(cx, cy, 0.5f, 0.5f, color);
    push_vertex(rim[i].x, rim[i].y, 0.5f, 0.5f, color);
    push_vertex(rim[i + 1].x, rim[i + 1].y, 0.5f, 0.5f, color);
  }
}

void GlDevice::glyph(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, Color color) {
  if (font_texture_ == 0 || color.a <= 0.0f) return;
  set_batch(font_texture_, BatchMode::Font);
  push_vertex(x0, y0, s0, t1, color);
  push_vertex(x1, y0, s1, t1, color);
  push_vertex(x1, y1, s1, t0, color);
  push_vertex(x0, y0, s0, t1, color);
  push_vertex(x1, y1, s1, t0, color);
  push_vertex(x0, y1, s0, t0, color);
}

void GlDevice::flush_2d() {
  if (batch_.empty()) return;
  if (!skip_.draws(DrawCategory::Ui)) {
    batch_.clear();
    return;
  }
  const bool solid = batch_mode_ == BatchMode::Solid;
  use_program(programs_2d_[static_cast<std::size_t>(solid ? BatchMode::Plain : batch_mode_)]);
  if (solid) glDisable(GL_BLEND);
  bind_sampler(batch_mode_ == BatchMode::Font ? sampler_font_ : sampler_clamp_);
  bind_texture(batch_texture_);
  bind_vao(vao_2d_);
  bind_array_buffer(vbo_2d_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex2D)), batch_.data(),
               GL_STREAM_DRAW);
  hand_over(DrawCategory::Ui, batch_.size() / 3);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
  if (solid) glEnable(GL_BLEND);
  batch_.clear();
}

}  // namespace pitlane::app
