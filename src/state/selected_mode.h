#pragma once
// SelectedMode: the mode flags m1, m2, m3 chosen on the level-selection screen, kept by the
// runtime so they stay readable after that screen's scene is gone. Each new LevelSelection
// component starts a fresh record (all false) that becomes the current one; nothing else
// creates a record and no flag is ever set back to false. Records of earlier visits are kept
// (three flags each), so a screen that still points at its own record never dangles.

#include <memory>
#include <vector>

namespace pitlane {

class Runtime;

struct ModeFlags {
  bool m1 = false;
  bool m2 = false;
  bool m3 = false;
  // Flag of mode k (1..3).
  [[nodiscard]] bool mode(int k) const { return k == 1 ? m1 : k == 2 ? m2 : k == 3 && m3; }
  // The lowest selected mode, or 0.
  [[nodiscard]] int first() const { return m1 ? 1 : m2 ? 2 : m3 ? 3 : 0; }
};

class SelectedMode {
 public:
  static SelectedMode& get();  // the current runtime's record holder

  // A new level-selection visit: a fresh record, now the current one.
  ModeFlags& begin_visit();
  // The flags of the most recent visit, or nullptr before the level-selection scene ever loaded.
  [[nodiscard]] ModeFlags* instance() const { return current_.get(); }

 private:
  std::shared_ptr<ModeFlags> current_;
  std::vector<std::shared_ptr<ModeFlags>> earlier_;
};

}  // namespace pitlane
