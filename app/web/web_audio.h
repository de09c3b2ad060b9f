#pragma once
// WebAudio: the page's sound. The desktop's mixer (AudioMixer) mixes the game's playing sources;
// this streams its output through OpenAL, which plays on the browser's Web Audio. Browsers keep
// audio suspended until the first touch, click or key; OpenAL resumes it then by itself.

#include <memory>
#include <string>

namespace pitlane {
class Runtime;
}

namespace pitlane::app {

class WebAudio {
 public:
  WebAudio();
  WebAudio(const WebAudio&) = delete;
  WebAudio& operator=(const WebAudio&) = delete;
  ~WebAudio();

  // Opens the output; false (with a reason) when the browser has no audio.
  [[nodiscard]] bool open(std::string& error);

  // Takes this frame's playing sources and keeps enough mixed sound queued to last until the
  // next frames.
  void update(Runtime& runtime);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pitlane::app
