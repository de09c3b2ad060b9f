#pragma once
// FlushPacer: when to flush the GL driver in the middle of a frame. A software rasterizer starts
// on what it was handed only at a flush; left to the frame's end, drawing and rasterising take
// turns and one of the two idles. Flushed every so many triangles, the rasterizer works on the
// first part of the frame while the rest is drawn (each flush costs the driver a new batch of
// work, so not after every draw).

#include <cstdint>
#include <string_view>

namespace pitlane::app {

class FlushPacer {
 public:
  // Flushes once `every` triangles have been handed over since the last flush; 0: never.
  explicit FlushPacer(std::uint64_t every = 0) : every_(every) {}

  // Triangles between two flushes measured best for the race on a software rasterizer (llvmpipe
  // behind the browser's WebGL, two cores); a GPU needs none, and a tiling one pays for each.
  static constexpr std::uint64_t kSoftwareEvery = 300;
  // What to flush at for the GL renderer that names itself `renderer` (GL_RENDERER, or the
  // browser's unmasked WebGL renderer): kSoftwareEvery for a software rasterizer, 0 otherwise.
  [[nodiscard]] static std::uint64_t every_for(std::string_view renderer);

  // A draw of `triangles` is about to be handed over: true when the driver should be flushed
  // before it. The draws before it reached the mark, so a flush never waits on a draw not yet
  // made, and the frame's last draw is flushed by the frame's end.
  [[nodiscard]] bool before_draw(std::uint64_t triangles);

  // The driver was flushed by something else (a switch of render target, the frame's end):
  // count from here.
  void flushed() { pending_ = 0; }

  [[nodiscard]] std::uint64_t every() const { return every_; }
  // Triangles handed over since the last flush.
  [[nodiscard]] std::uint64_t pending() const { return pending_; }

 private:
  std::uint64_t every_;
  std::uint64_t pending_ = 0;
};

}  // namespace pitlane::app
