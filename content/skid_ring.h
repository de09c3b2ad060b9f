#pragma once
// SkidRing: the skid marks of one car, a bounded ring of segments and the mesh that draws them.
//
// Each wheel lays its own track. While the tyre slides the track is one continuous strip: a
// segment is a quad between two edges across the mark, and the next segment of a strip starts
// on the very edge where the one before it ended, so a strip has neither gaps nor overlaps. The
// newest segment of an open strip stretches with the wheel until it is kSegmentLength long;
// then the next one begins there. Ending a strip (grip is back) leaves it where it lies; a
// wheel that is suddenly metres away (the car was put back on the road) begins a new one.
//
// A segment holds its full strength for a while and then fades out over the last fade_seconds
// of its lifetime, edge by edge (the older end of a long strip goes first). When every slot is
// taken the oldest segment makes room for the new one. Slots and the mesh's arrays grow up to
// the capacity and are reused after that: a frame that marks allocates nothing once grown.
//
// The mesh's texture coordinates read a ramp of opacity along u (kRampTexels wide, 0 on the
// left) in one of kLooks rows along v (the look: what the ground makes of a sliding tyre).

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace pitlane {

struct Mesh;

class SkidRing {
 public:
  static constexpr float kSegmentLength = 0.7f;  // metres
  static constexpr int kRampTexels = 16;
  static constexpr int kLooks = 8;

  // capacity: segments at most; tracks: wheels that lay marks; lifetime and fade in seconds.
  SkidRing(int capacity, int tracks, float lifetime, float fade_seconds);

  // Lays `track` on to `point` on the ground (whose normal is `normal`), half_width to either
  // side, at strength 0..1 (opacity when fresh) and look 0..kLooks-1. The first call of a strip
  // only marks where it begins.
  void extend(int track, Vec3 point, Vec3 normal, float half_width, float strength, int look);
  // Ends the strip of `track` where it is; the next extend starts a new one.
  void end(int track);
  // Ages every mark by dt seconds; marks that have faded out free their slots.
  void advance(float dt);
  // Every slot as a quad (slots of marks that are gone shrink to nothing), the bounds around the
  // marks that show, and a new revision.
  void write(Mesh& mesh) const;

  [[nodiscard]] int capacity() const { return capacity_; }
  [[nodiscard]] int slots() const { return static_cast<int>(segments_.size()); }  // taken so far
  [[nodiscard]] int live() const { return live_; }                                // segments showing
  [[nodiscard]] int strips() const { return strips_; }                            // strips begun
  [[nodiscard]] bool open(int track) const;
  // A slot's segment: whether it shows, its track, its edges' opacity now, where it runs.
  [[nodiscard]] bool live(int slot) const;
  [[nodiscard]] int track_of(int slot) const;
  [[nodiscard]] float opacity(int slot) const;  // of its fresher edge
  [[nodiscard]] Vec3 from(int slot) const;      // middle of its first edge
  [[nodiscard]] Vec3 to(int slot) const;        // middle of its last edge

  // Texture coordinates of an opacity in a look's row.
  [[nodiscard]] static Vec2 uv(float opacity, int look);

 private:
  struct Edge {
    Vec3 left, right;
    double born = 0;  // the ring's clock when the edge was laid: its age is the clock since
    float strength = 0;
  };
  struct Segment {
    Edge from, to;
    Vec3 normal{0, 1, 0};
    int look = 0;
    int track = 0;
    bool live = false;
    std::uint32_t taken = 0;  // how often the slot was taken: tells a stale death from its own
  };
  // When a segment no longer stretched fades out, kept in a min-heap: aging every mark is one
  // addition to the clock, and a step looks only at the marks due to go.
  struct Death {
    double at;
    std::uint32_t slot;
    std::uint32_t taken;
  };
  struct Track {
    bool open = false;
    int slot = -1;          // the segment being stretched, -1 before it is taken
    bool has_edge = false;  // the next segment starts at `edge` (else at `anchor`)
    Edge edge;
    float edge_age = 0;  // the edge's age when it was kept: a kept edge does not age
    Vec3 anchor;         // where the segment being stretched begins
  };

  [[nodiscard]] float opacity_of(const Edge& e) const;
  [[nodiscard]] float opacity_at(const Edge& e, float age) const;
  [[nodiscard]] float age_of(const Edge& e) const { return static_cast<float>(clock_ - e.born); }
  [[nodiscard]] bool faded(const Segment& s) const;
  [[nodiscard]] double fades_at(const Edge& e) const;
  int take_slot();
  void release(int slot);
  // `slot` is no longer stretched: its death goes on the heap.
  void settle(int slot);
  // The slots that fade out now, released in slot order.
  void release_faded();

  int capacity_;
  float lifetime_;
  float fade_seconds_;
  std::vector<Segment> segments_;
  std::vector<Track> tracks_;
  double clock_ = 0;  // seconds advanced so far
  std::vector<Death> deaths_;
  std::vector<int> fading_;  // release_faded's list, kept for its capacity
  int next_ = 0;             // once full: the oldest slot, taken next
  int live_ = 0;
  int strips_ = 0;
};

}  // namespace pitlane
