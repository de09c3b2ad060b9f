#include "app/desktop/gl_device.h"

#include "app/desktop/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "app/desktop/font_atlas.h"
#include "app/desktop/mip_chain.h"

namespace pitlane::app {

namespace {

constexpr const char* kVertex3d = R"(layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_mvp;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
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
out vec3 v_light;
out vec3 v_highlight;
out float v_fog;
void main() {
  vec3 world = (u_model * vec4(a_pos, 1.0)).xyz;
  v_uv = a_uv * u_uv.xy + u_uv.zw;
  vec3 to_eye = u_eye - world;
  float d = length(to_eye);
  v_fog = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 0.001), 0.0, 1.0);
  v_light = vec3(1.0);
  v_highlight = vec3(0.0);
  if (u_unlit == 0) {
    vec3 n = normalize(u_normal_matrix * a_normal);
    float diffuse = max(dot(n, -u_light_dir), 0.0);
    // A little light from the sky side keeps faces turned away from the sun readable.
    float sky = 0.5 + 0.5 * n.y;
    vec3 light = u_ambient * (0.7 + 0.3 * sky) + u_light_color * diffuse;
    for (int i = 0; i < u_point_count; ++i) {
      vec3 to_light = u_point_pos[i].xyz - world;
      float dl = length(to_light);
      float fall = clamp(1.0 - dl / max(u_point_pos[i].w, 0.001), 0.0, 1.0);
      light += u_point_color[i] * fall * fall * (0.35 + 0.65 * max(dot(n, to_light / max(dl, 0.001)), 0.0));
    }
    v_light = light;
    if (u_specular > 0.0) {
      vec3 h = normalize(-u_light_dir + to_eye / max(d, 0.001));
      v_highlight = u_light_color * (u_specular * pow(max(dot(n, h), 0.0), 24.0));
    }
  }
  gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

constexpr const char* kFragment3d = R"(in vec2 v_uv;
in vec3 v_light;
in vec3 v_highlight;
in float v_fog;
uniform sampler2D u_tex;
uniform vec4 u_color;
uniform vec3 u_fog_color;
out vec4 frag;
void main() {
  vec4 base = texture(u_tex, v_uv) * u_color;
  frag = vec4(mix(base.rgb * v_light + v_highlight, u_fog_color, v_fog), base.a);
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

constexpr const char* kFragment2d = R"(in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform int u_font;
out vec4 frag;
void main() {
  if (u_font != 0) {
    frag = vec4(v_color.rgb, v_color.a * texture(u_tex, v_uv).r);
  } else {
    frag = texture(u_tex, v_uv) * v_color;
  }
}
)";

GLuint compile(GLenum kind, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  const char* parts[] = {kShaderDialect, source};
  glShaderSource(shader, 2, parts, nullptr);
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

GLuint link(const char* vs, const char* fs, std::string& error) {
  const GLuint v = compile(GL_VERTEX_SHADER, vs, error);
  if (v == 0) return 0;
  const GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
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

void add_sphere(std::vector<Vertex3D>& out, int rings = 10, int segments = 16) {
  // Light is per vertex: enough rings for a round silhouette and smooth shading, no more.
  constexpr float kPi = 3.14159265358979f;
  auto at = [&](int ring, int seg) {
    const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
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
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      out.push_back(at(r, s));
      out.push_back(at(r + 1, s));
      out.push_back(at(r + 1, s + 1));
      out.push_back(at(r, s));
      out.push_back(at(r + 1, s + 1));
      out.push_back(at(r, s + 1));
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
  glDeleteRenderbuffers(1, &offscreen_depth_);
  glDeleteTextures(1, &white_);
  glDeleteTextures(1, &font_texture_);
  glDeleteSamplers(1, &sampler_repeat_);
  glDeleteSamplers(1, &sampler_clamp_);
  glDeleteSamplers(1, &sampler_font_);
  glDeleteProgram(program_3d_);
  glDeleteProgram(program_2d_);
}

bool GlDevice::init(const FontAtlas* font, std::string& error) {
  program_3d_ = link(kVertex3d, kFragment3d, error);
  if (program_3d_ == 0) return false;
  program_2d_ = link(kVertex2d, kFragment2d, error);
  if (program_2d_ == 0) return false;

  u3_mvp_ = glGetUniformLocation(program_3d_, "u_mvp");
  u3_model_ = glGetUniformLocation(program_3d_, "u_model");
  u3_normal_ = glGetUniformLocation(program_3d_, "u_normal_matrix");
  u3_specular_ = glGetUniformLocation(program_3d_, "u_specular");
  u3_color_ = glGetUniformLocation(program_3d_, "u_color");
  u3_tex_ = glGetUniformLocation(program_3d_, "u_tex");
  u3_uv_ = glGetUniformLocation(program_3d_, "u_uv");
  u3_light_dir_ = glGetUniformLocation(program_3d_, "u_light_dir");
  u3_light_color_ = glGetUniformLocation(program_3d_, "u_light_color");
  u3_ambient_ = glGetUniformLocation(program_3d_, "u_ambient");
  u3_fog_color_ = glGetUniformLocation(program_3d_, "u_fog_color");
  u3_fog_ = glGetUniformLocation(program_3d_, "u_fog");
  u3_eye_ = glGetUniformLocation(program_3d_, "u_eye");
  u3_unlit_ = glGetUniformLocation(program_3d_, "u_unlit");
  u3_point_count_ = glGetUniformLocation(program_3d_, "u_point_count");
  u3_point_pos_ = glGetUniformLocation(program_3d_, "u_point_pos");
  u3_point_color_ = glGetUniformLocation(program_3d_, "u_point_color");
  u2_proj_ = glGetUniformLocation(program_2d_, "u_proj");
  u2_tex_ = glGetUniformLocation(program_2d_, "u_tex");
  u2_font_ = glGetUniformLocation(program_2d_, "u_font");

  for (MeshShape s : {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Plane, MeshShape::Quad,
                      MeshShape::Grid, MeshShape::SphereLow, MeshShape::CylinderLow}) {
    build_mesh(s);
  }

  // One mip level per sample: blending two levels doubles the texture work of every pixel.
  sampler_repeat_ = make_sampler(GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST);
  sampler_clamp_ = make_sampler(GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR);
  sampler_font_ = make_sampler(GL_CLAMP_TO_EDGE, GL_LINEAR);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glGenerateMipmap(GL_TEXTURE_2D);

  if (font != nullptr && font->loaded()) {
    glGenTextures(1, &font_texture_);
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->width(), font->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font->bitmap().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }

  glGenVertexArrays(1, &vao_2d_);
  glGenBuffers(1, &vbo_2d_);
  glBindVertexArray(vao_2d_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_2d_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex2D));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, r)));
  glBindVertexArray(0);

  if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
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
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(unique.size() * sizeof(Vertex3D)), unique.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex3D));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, px)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, u)));
  glBindVertexArray(0);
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
    glDeleteTextures(1, &it->second.name);
    cache_.erase(it);
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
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
  for (auto it = mesh_cache_.begin(); it != mesh_cache_.end();) {
    if (it->second.mesh.expired()) {
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      glDeleteVertexArrays(1, &it->second.vao);
      it = mesh_cache_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.picture.expired()) {
      glDeleteTextures(1, &it->second.name);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

void GlDevice::begin_3d(const Mat4& view_projection, Vec3 eye, const SceneLighting& l) {
  view_projection_ = view_projection;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_3d_);
  glUniform1i(u3_tex_, 0);
  const Vec3 d = l.light_direction.normalized();
  glUniform3f(u3_light_dir_, d.x, d.y, d.z);
  glUniform3f(u3_light_color_, l.light_color.r * l.light_intensity, l.light_color.g * l.light_intensity,
              l.light_color.b * l.light_intensity);
  glUniform3f(u3_ambient_, l.ambient.r, l.ambient.g, l.ambient.b);
  glUniform3f(u3_fog_color_, l.fog_color.r, l.fog_color.g, l.fog_color.b);
  glUniform2f(u3_fog_, l.fog_start, l.fog_end);
  glUniform3f(u3_eye_, eye.x, eye.y, eye.z);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, sampler_repeat_);
}

void GlDevice::set_blending(bool on) {
  if (on) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}

void GlDevice::draw_mesh(MeshShape shape, const SurfaceParams& p) {
  const Mesh& m = meshes_[static_cast<std::size_t>(shape)];
  set_surface(p);
  glBindVertexArray(m.vao);
  glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
}

void GlDevice::draw_custom(const MeshHandle& mesh, const SurfaceParams& p) {
  if (!mesh || mesh->indices.empty() || mesh->vertices.empty()) return;
  auto it = mesh_cache_.find(mesh.get());
  if (it != mesh_cache_.end() && it->second.mesh.lock() != mesh) {
    // The mesh that lived here is gone and a new one took its address.
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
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
    glBindVertexArray(c.vao);
    glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex3D));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex3D, u)));
    glBindVertexArray(0);
    it = mesh_cache_.emplace(mesh.get(), c).first;
    upload(it->second, *mesh);
  } else if (it->second.revision != mesh->revision) {
    upload(it->second, *mesh);
  }
  set_surface(p);
  glBindVertexArray(it->second.vao);
  glDrawElements(GL_TRIANGLES, it->second.count, GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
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
  glBindVertexArray(c.vao);
  glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_scratch_.size() * sizeof(float)), upload_scratch_.data(),
               usage);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), usage);
  glBindVertexArray(0);
  c.count = static_cast<int>(mesh.indices.size());
  c.revision = mesh.revision;
}

void GlDevice::set_surface(const SurfaceParams& p) {
  const Mat4 mvp = view_projection_ * p.model;
  glUniformMatrix4fv(u3_mvp_, 1, GL_FALSE, mvp.m.data());
  glUniformMatrix4fv(u3_model_, 1, GL_FALSE, p.model.m.data());
  const std::array<float, 9> normal = p.model.normal_matrix();
  glUniformMatrix3fv(u3_normal_, 1, GL_FALSE, normal.data());
  glUniform1f(u3_specular_, p.specular);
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
  glUniform1i(u3_point_count_, count);
  if (count > 0) {
    glUniform4fv(u3_point_pos_, count, pos.data());
    glUniform3fv(u3_point_color_, count, col.data());
  }
  glUniform4f(u3_color_, p.color.r, p.color.g, p.color.b, p.color.a);
  glUniform4f(u3_uv_, p.uv_scale.x, p.uv_scale.y, p.uv_offset.x, p.uv_offset.y);
  glUniform1i(u3_unlit_, p.unlit ? 1 : 0);
  glBindTexture(GL_TEXTURE_2D, p.texture != 0 ? p.texture : white_);
}

void GlDevice::begin_offscreen(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (offscreen_fbo_ == 0) {
    glGenFramebuffers(1, &offscreen_fbo_);
    glGenTextures(1, &offscreen_color_);
    glGenRenderbuffers(1, &offscreen_depth_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, offscreen_fbo_);
  if (width != offscreen_w_ || height != offscreen_h_) {
    offscreen_w_ = width;
    offscreen_h_ = height;
    glBindTexture(GL_TEXTURE_2D, offscreen_color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, offscreen_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreen_color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, offscreen_depth_);
  }
}

unsigned GlDevice::end_offscreen() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return offscreen_color_;
}

void GlDevice::begin_2d(int width, int height) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_2d_);
  const Mat4 proj = Mat4::orthographic(0, static_cast<float>(width > 0 ? width : 1), 0,
                                       static_cast<float>(height > 0 ? height : 1), -1, 1);
  glUniformMatrix4fv(u2_proj_, 1, GL_FALSE, proj.m.data());
  glUniform1i(u2_tex_, 0);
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
  set_batch(texture != 0 ? texture : white_, BatchMode::Picture);
  push_vertex(x0, y0, u0, v1, color);
  push_vertex(x1, y0, u1, v1, color);
  push_vertex(x1, y1, u1, v0, color);
  push_vertex(x0, y0, u0, v1, color);
  push_vertex(x1, y1, u1, v0, color);
  push_vertex(x0, y1, u0, v0, color);
}

void GlDevice::fan(float cx, float cy, const std::vector<Vec2>& rim, Color color) {
  if (color.a <= 0.0f || rim.size() < 2) return;
  set_batch(white_, BatchMode::Picture);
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
  glUseProgram(program_2d_);
  glUniform1i(u2_font_, batch_mode_ == BatchMode::Font ? 1 : 0);
  glBindSampler(0, batch_mode_ == BatchMode::Font ? sampler_font_ : sampler_clamp_);
  glBindTexture(GL_TEXTURE_2D, batch_texture_);
  glBindVertexArray(vao_2d_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_2d_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex2D)), batch_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
  glBindVertexArray(0);
  batch_.clear();
}

}  // namespace pitlane::app
