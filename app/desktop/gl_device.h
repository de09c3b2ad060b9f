#pragma once
// GlDevice: the GL 3.3 core objects the painters share — the two shader programs, the unit
// meshes, the picture cache and the 2D quad batch. Needs a current GL context for its whole
// life. GL names are plain unsigned ints here so this header stays free of GL.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop/mat4.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/render/mesh.h"

namespace pitlane::app {

class FontAtlas;

// Grid: a plane cut into cells, for surfaces so large that light and fog worked out at the
// corners alone would be wrong across them.
// SphereLow and CylinderLow: the same shapes with fewer faces, for things far from the eye.
enum class MeshShape { Box, Sphere, Cylinder, Plane, Quad, Grid, SphereLow, CylinderLow };

struct PointLight {
  Vec3 position;
  Color color;
  float intensity = 1;
  float range = 10;
};

// Per-draw values of the lit 3D shader.
//
// Light and fog are worked out per vertex, not per pixel: under a software rasterizer the
// fragment shader runs for every pixel of every layer drawn and dominates the frame, so it only
// samples the texture and mixes in what the vertices handed it.
struct SurfaceParams {
  static constexpr int kMaxLights = 4;  // point lights that reach this object, nearest first

  Mat4 model;
  Color color = Color::white();
  unsigned texture = 0;  // 0: the white texture
  Vec2 uv_scale{1, 1};
  Vec2 uv_offset{0, 0};
  bool unlit = false;
  float specular = 0;  // strength of the sun's highlight (car paint, glass); 0 for matte things
  int light_count = 0;
  std::array<PointLight, kMaxLights> lights{};
};

// Per-view values of the lit 3D shader.
struct SceneLighting {
  using PointLight = app::PointLight;

  Vec3 light_direction{0.3f, -0.8f, 0.5f};  // direction the light travels
  Color light_color{1, 0.97f, 0.9f, 1};
  float light_intensity = 1.0f;
  Color ambient{0.5f, 0.52f, 0.56f, 1};
  Color fog_color{0.55f, 0.72f, 0.9f, 1};
  float fog_start = 120;
  float fog_end = 450;
  std::vector<PointLight> point_lights;  // each draw takes the few that reach it
};

class GlDevice {
 public:
  GlDevice();
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;
  ~GlDevice();

  // Compiles the shaders and builds the meshes; false with a reason on a GL failure.
  [[nodiscard]] bool init(const FontAtlas* font, std::string& error);

  // The GL texture of a picture, uploaded on first use and cached by the picture's address; an
  // entry whose picture has gone is dropped (and a new picture at the same address re-uploaded).
  unsigned texture(const Texture& picture);
  [[nodiscard]] unsigned white_texture() const { return white_; }
  // Frees textures of pictures nobody holds any more. Cheap; call once a frame.
  void collect_garbage();
  [[nodiscard]] std::size_t cached_textures() const { return cache_.size(); }

  // --- 3D ------------------------------------------------------------------------------------
  void begin_3d(const Mat4& view_projection, Vec3 eye, const SceneLighting& lighting);
  void draw_mesh(MeshShape shape, const SurfaceParams& params);
  // A mesh made by content, uploaded on first use and cached like pictures; uploaded again
  // when its revision has changed since.
  void draw_custom(const MeshHandle& mesh, const SurfaceParams& params);
  // Blending costs a read of every pixel written: on for see-through draws only.
  void set_blending(bool on);

  // --- an offscreen picture (the minimap is drawn into one and reused for a few frames) --------
  // Makes the target width x height (kept when already so) and draws into it from now on.
  void begin_offscreen(int width, int height);
  // Back to the window. The picture's GL texture: rows bottom first, as GL reads them.
  unsigned end_offscreen();

  // --- 2D (screen pixels, origin bottom-left) ---------------------------------------------------
  void begin_2d(int width, int height);
  // A quad (x0, y0 lower-left, x1, y1 upper-right) showing the part (u0, v0)..(u1, v1) of a
  // picture, in picture coordinates: (0, 0) is its top-left corner, (1, 1) its bottom-right.
  void quad(float x0, float y0, float x1, float y1, Color color, unsigned texture, float u0 = 0, float v0 = 0,
            float u1 = 1, float v1 = 1);
  // A triangle fan around (cx, cy) with untextured colour (radial fills, round markers).
  void fan(float cx, float cy, const std::vector<Vec2>& rim, Color color);
  // A glyph quad from the font atlas (texture coordinates in atlas space, top row first).
  void glyph(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1, Color color);
  void flush_2d();

 private:
  struct Vertex2D {
    float x, y, u, v;
    float r, g, b, a;
  };
  struct Mesh {
    unsigned vao = 0;
    unsigned vbo = 0;
    unsigned ibo = 0;
    int count = 0;  // indices
  };
  struct CachedMesh {
    std::weak_ptr<const pitlane::Mesh> mesh;
    unsigned vao = 0;
    unsigned vbo = 0;
    unsigned ibo = 0;
    int count = 0;
    std::uint64_t revision = 0;  // of the mesh as it was uploaded
  };
  struct CachedTexture {
    std::weak_ptr<const Picture> picture;
    unsigned name = 0;
  };
  enum class BatchMode { Picture, Font };

  void build_mesh(MeshShape shape);
  void set_batch(unsigned texture, BatchMode mode);
  void push_vertex(float x, float y, float u, float v, Color c);

  unsigned program_3d_ = 0;
  unsigned program_2d_ = 0;
  std::array<Mesh, 8> meshes_{};
  unsigned offscreen_fbo_ = 0;
  unsigned offscreen_color_ = 0;
  unsigned offscreen_depth_ = 0;
  int offscreen_w_ = 0;
  int offscreen_h_ = 0;
  unsigned white_ = 0;
  unsigned font_texture_ = 0;
  unsigned sampler_repeat_ = 0;  // world surfaces: scrolling offsets wrap around
  unsigned sampler_clamp_ = 0;   // UI pictures: no bleeding in from the opposite edge
  unsigned sampler_font_ = 0;    // the atlas has no mipmaps
  unsigned vao_2d_ = 0;
  unsigned vbo_2d_ = 0;
  std::vector<Vertex2D> batch_;
  unsigned batch_texture_ = 0;
  BatchMode batch_mode_ = BatchMode::Picture;
  Mat4 view_projection_;
  std::unordered_map<const Picture*, CachedTexture> cache_;
  std::unordered_map<const pitlane::Mesh*, CachedMesh> mesh_cache_;
  void set_surface(const SurfaceParams& p);
  void upload(CachedMesh& cached, const pitlane::Mesh& mesh);
  std::vector<float> upload_scratch_;  // vertices on their way to GL

  // Uniform locations.
  int u3_mvp_ = -1, u3_model_ = -1, u3_normal_ = -1, u3_color_ = -1, u3_tex_ = -1, u3_uv_ = -1, u3_light_dir_ = -1,
      u3_light_color_ = -1, u3_ambient_ = -1, u3_fog_color_ = -1, u3_fog_ = -1, u3_eye_ = -1, u3_unlit_ = -1,
      u3_specular_ = -1;
  int u3_point_count_ = -1, u3_point_pos_ = -1, u3_point_color_ = -1;
  int u2_proj_ = -1, u2_tex_ = -1, u2_font_ = -1;
};

}  // namespace pitlane::app
