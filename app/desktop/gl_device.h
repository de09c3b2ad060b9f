#pragma once
// GlDevice: the GL 3.3 core objects the painters share — the shader programs (lit, instanced,
// shadowed, depth, sky, 2D), the unit meshes, the picture cache, the sun's shadow map and the 2D
// quad batch. Needs a current GL context for its whole
// life. GL names are plain unsigned ints here so this header stays free of GL.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop/bench_skip.h"
#include "app/desktop/draw_counters.h"
#include "app/desktop/flush_pacer.h"
#include "app/desktop/mat4.h"
#include "platform/engine/math.h"
#include "platform/engine/texture.h"
#include "platform/render/mesh.h"

namespace pitlane::app {

class FontAtlas;

// Grid: a plane cut into cells, for surfaces so large that light and fog worked out at the
// corners alone would be wrong across them.
// SphereLow and CylinderLow: the same shapes with fewer faces, for things far from the eye.
// Dome: the inside of the sky, finer near the horizon than a sphere needs to be.
enum class MeshShape { Box, Sphere, Cylinder, Plane, Quad, Grid, SphereLow, CylinderLow, Dome };
inline constexpr int kMeshShapes = 9;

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
  // Darkened where the sun's shadow map says something stands between it and the sun (when a
  // map was drawn for this view; see set_shadow_receiving).
  bool receive_shadow = false;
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

// A rect of the shadow map (texels from its first) and where a copy of it is kept while
// something moving is drawn over it.
struct ShadowPatch {
  int x = 0, y = 0, w = 0, h = 0;
  int kept_x = 0, kept_y = 0;
};

// One of many copies of a shape drawn in a single instanced draw.
struct Instance {
  Mat4 model;
  Color color = Color::white();
};

class GlDevice {
 public:
  GlDevice();
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;
  ~GlDevice();

  // Compiles the 2D shader and builds the meshes; false with a reason on a GL failure. Uploads the
  // font's sheet and releases the atlas's copy of it (its layout keeps working).
  [[nodiscard]] bool init(FontAtlas* font, std::string& error);
  // Compiles the plain lit shader every world is drawn with, so the first world frame does not
  // wait for it; false with a reason when it does not compile (the world then draws nothing).
  [[nodiscard]] bool prepare_world(std::string& error);

  // The GL texture of a picture, uploaded on first use and cached by the picture's address; an
  // entry whose picture has gone is dropped (and a new picture at the same address re-uploaded).
  unsigned texture(const Texture& picture);
  [[nodiscard]] unsigned white_texture() const { return white_; }
  // Frees textures of pictures nobody holds any more. Cheap; call once a frame.
  void collect_garbage();
  [[nodiscard]] std::size_t cached_textures() const { return cache_.size(); }

  // --- what was drawn ---------------------------------------------------------------------------
  // What the 3D draws from now on count as (the shadow pass, the minimap's picture and the 2D
  // batch count as their own whatever this says).
  void set_category(DrawCategory c) { category_ = c; }
  [[nodiscard]] const DrawCounters& counters() const { return counters_; }
  void clear_counters() { counters_.clear(); }
  // Leaves out of every frame from now on what `skip` names (measurements only; see BenchSkip).
  void set_skip(const BenchSkip& skip);
  [[nodiscard]] const BenchSkip& skip() const { return skip_; }

  // --- handing work to the driver ---------------------------------------------------------------
  // A software rasterizer starts on a frame only when the driver is flushed: left to the end of
  // the frame, drawing and rasterising take turns. With `triangles` > 0 the device flushes each
  // time that many triangles have been handed over since the last flush (0: never).
  void set_flush_every(std::uint64_t triangles) { pacer_ = FlushPacer(triangles); }
  // Flushes made so far, and switches of render target (each ends the driver's batch of work as
  // a flush does), for measurements.
  [[nodiscard]] std::uint64_t flushes() const { return flushes_; }
  [[nodiscard]] std::uint64_t target_switches() const { return target_switches_; }

  // --- 3D ------------------------------------------------------------------------------------
  void begin_3d(const Mat4& view_projection, Vec3 eye, const SceneLighting& lighting);
  void draw_mesh(MeshShape shape, const SurfaceParams& params);
  // A mesh made by content, uploaded on first use and cached like pictures; uploaded again
  // when its revision has changed since.
  void draw_custom(const MeshHandle& mesh, const SurfaceParams& params);
  // Copies of one shape sharing every value of `shared` but the model matrix and colour, in one
  // draw. Point lights are not applied (draw lamp-lit things one by one).
  void draw_instanced(MeshShape shape, const std::vector<Instance>& instances, const SurfaceParams& shared);
  // Blending costs a read of every pixel written: on for see-through draws only.
  void set_blending(bool on);

  // --- the sun's shadow map --------------------------------------------------------------------
  // Draws depth only into the size x size map from now on: draw_mesh, draw_custom and
  // draw_instanced place what they are given through `light_view_projection` and nothing else.
  // False (and nothing changes) when the map cannot be made or its programs do not compile.
  [[nodiscard]] bool begin_shadow_map(int size, const Mat4& light_view_projection, int taps);
  // Draws depth into the map as it stands (nothing cleared) from now on, as begin_shadow_map does.
  // First puts back what the patches of the last call covered, as it was before that call, then
  // keeps a copy of what `patches` cover for the next call to put back; so what is drawn over
  // the map between here and the next call is gone again then, as long as it stays inside the
  // patches (clip_shadow). A full begin_shadow_map forgets the kept patches. False (and nothing
  // changes) when there is no size x size map or no room to keep the patches in.
  [[nodiscard]] bool begin_shadow_patches(int size, const Mat4& light_view_projection, int taps,
                                          const std::vector<ShadowPatch>& patches);
  static constexpr int kShadowKeepSize = 512;  // texels square: room for the patches' copies
  // The map's draws touch only this rect (map texels) from now on, until end_shadow_map.
  void clip_shadow(const ShadowPatch& patch);
  // Back to drawing colour into the window; the map stays for set_shadow_receiving.
  void end_shadow_map();
  // Moves on at every begin_shadow_map: a map drawn under another serial has been drawn over.
  [[nodiscard]] std::uint64_t shadow_map_serial() const { return shadow_serial_; }
  // Draws with receive_shadow set read the map through `texture_matrix` (world to map
  // coordinates), `normal_offset` metres off their surface, from the next begin_3d until this
  // is called with on = false. Shadows fade out towards the edges of the square `reach` holds
  // (its centre in map coordinates, half its side): the whole map unless told.
  void set_shadow_receiving(bool on, const Mat4& texture_matrix, float normal_offset, Vec3 reach = {0.5f, 0.5f, 0.5f});
  // The first GL failure of an optional feature (shadows), for one log line; empty when none.
  [[nodiscard]] const std::string& feature_error() const { return feature_error_; }

  // --- the sky ---------------------------------------------------------------------------------
  // A sky behind everything opaque drawn so far in this view: `horizon` (the fog's colour) to
  // `zenith`, and a sun towards `sun_towards` (world direction, none when its colour is black).
  void draw_sky(const Mat4& projection, Quat view_rotation, Color horizon, Color zenith, Vec3 sun_towards, Color sun);

  // --- an offscreen picture (the minimap is drawn into one and reused for a few frames) --------
  // Makes the target width x height (kept when already so) and draws into it from now on.
  void begin_offscreen(int width, int height);
  // Back to the window. The picture's GL texture (in the browser a copy, kept until the next
  // end_offscreen): rows bottom first, as GL reads them.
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
  // Plain: one colour, no picture; Solid: the same at full opacity, drawn without blending.
  enum class BatchMode { Picture, Font, Plain, Solid };

  void build_mesh(MeshShape shape);
  // What the next draw counts as.
  [[nodiscard]] DrawCategory drawing() const;
  void count(int indices, std::size_t instances = 1);
  void set_batch(unsigned texture, BatchMode mode);
  // Faces turned away from the eye left out for a closed shape (wound the other way round when
  // its placement mirrors it); every face drawn otherwise.
  void cull_back_faces(bool closed_shape, bool mirrored);
  void push_vertex(float x, float y, float u, float v, Color c);

  static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
  // A variant of the lit shader and the places of its uniforms.
  struct LitProgram {
    unsigned id = 0;
    bool tried = false;  // compiled on first use; a failure stays failed
    int mvp = -1, model = -1, normal = -1, view_projection = -1, color = -1, tex = -1, uv = -1, light_dir = -1,
        light_color = -1, ambient = -1, fog_color = -1, fog = -1, eye = -1, unlit = -1, specular = -1, point_count = -1,
        point_pos = -1, point_color = -1, shadow_matrix = -1, shadow_map = -1, shadow_texel = -1, shadow_offset = -1,
        shadow_reach = -1;
    std::uint64_t view_serial = 0;  // which begin_3d its per-view uniforms were set for
    // Per-draw values as last handed over, so an unchanged one is not sent again (NaN and -1:
    // none yet).
    std::array<float, 4> last_color{kUnset, kUnset, kUnset, kUnset};
    std::array<float, 4> last_uv{kUnset, kUnset, kUnset, kUnset};
    float last_specular = kUnset;
    int last_unlit = -1, last_point_count = -1;
  };
  // Bits of a variant's index.
  enum LitVariant { kLitPlain = 0, kLitInstanced = 1, kLitShadowed = 2, kLitUntextured = 4, kLitGlossy = 8 };
  struct DepthProgram {
    unsigned id = 0;
    int mvp = -1, view_projection = -1;
  };

  LitProgram* lit_program(int variant);
  // Whether a draw samples its picture, and the variant (not instanced) that draws it.
  [[nodiscard]] bool textured(const SurfaceParams& p) const;
  [[nodiscard]] int lit_variant(const SurfaceParams& p) const;
  void use_lit(LitProgram& p);
  // The shape's vertex array for instanced draws: its mesh plus the instance buffer's columns.
  unsigned instanced_vao(MeshShape shape);
  void set_uniform(int location, float& last, float value);
  void set_uniform(int location, int& last, int value);
  void set_uniform(int location, std::array<float, 4>& last, const std::array<float, 4>& value);

  // What the context has bound, so that a draw hands GL only what changed: in the browser every
  // call crosses into the GPU process and is checked twice on the way. Only this device binds
  // these on its context; kUnknown (a name GL never gives) until first bound.
  static constexpr unsigned kUnknown = ~0u;
  unsigned bound_program_ = kUnknown;
  unsigned bound_vao_ = kUnknown;
  unsigned bound_texture_ = kUnknown;  // unit 0
  unsigned bound_sampler_ = kUnknown;  // unit 0
  unsigned bound_array_buffer_ = kUnknown;
  void use_program(unsigned id);
  void bind_vao(unsigned vao);
  void bind_texture(unsigned name);
  void bind_sampler(unsigned sampler);
  void bind_array_buffer(unsigned buffer);
  // GL unbinds what is deleted and may hand its name out again: the next bind must not be skipped.
  void delete_texture(unsigned& name);
  void delete_buffer(unsigned& name);
  void delete_program(unsigned& id);

  std::array<LitProgram, 16> lit_{};
  LitProgram* current_ = nullptr;
  std::uint64_t view_serial_ = 0;
  SceneLighting view_lighting_;
  Vec3 view_eye_;
  int shadow_taps_ = 1;  // the shadowed programs were compiled for this many taps
  bool depth_pass_ = false;
  bool culling_ = false;
  bool blending_ = false;  // set_blending's, in a 3D view
  int front_face_ = 0;     // the GL front-face winding last set (0: not yet)
  bool shadow_receiving_ = false;
  Mat4 shadow_matrix_;
  float shadow_offset_ = 0;
  Vec3 shadow_reach_{0.5f, 0.5f, 0.5f};
  DepthProgram depth_{};
  DepthProgram depth_instanced_{};
  unsigned shadow_fbo_ = 0;
  unsigned shadow_map_ = 0;
  int shadow_size_ = 0;
  std::uint64_t shadow_serial_ = 0;
  unsigned keep_fbo_ = 0;  // copies of the map's patches (begin_shadow_patches)
  unsigned keep_map_ = 0;
  std::vector<ShadowPatch> kept_patches_;
  void use_shadow_taps(int taps);
  [[nodiscard]] bool make_depth_target(unsigned& fbo, unsigned& texture, int size);
  void start_depth_pass(int size, const Mat4& light_view_projection);
  unsigned instance_vbo_ = 0;
  std::array<unsigned, kMeshShapes> instanced_vaos_{};
  unsigned program_sky_ = 0;
  unsigned program_sun_ = 0;
  int us_mvp_ = -1, us_horizon_ = -1, us_zenith_ = -1, uu_mvp_ = -1, uu_sun_ = -1;
  std::string feature_error_;
  std::array<unsigned, 3> programs_2d_{};  // by BatchMode (Solid draws with Plain's)
  std::array<Mesh, kMeshShapes> meshes_{};
  unsigned offscreen_fbo_ = 0;
  unsigned offscreen_color_ = 0;
  unsigned offscreen_copy_ = 0;  // what end_offscreen hands out where kShowOffscreenCopy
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

  DrawCounters counters_;
  BenchSkip skip_;
  DrawCategory category_ = DrawCategory::Scenery;
  bool offscreen_ = false;
  FlushPacer pacer_;
  std::uint64_t flushes_ = 0;
  std::uint64_t target_switches_ = 0;
  void bind_target(unsigned framebuffer);
  // Counts a draw of `triangles` and flushes first when the pacer says so.
  void hand_over(DrawCategory c, std::uint64_t triangles);

  std::array<int, 3> u2_proj_{-1, -1, -1};
};

}  // namespace pitlane::app
