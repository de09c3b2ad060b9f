#pragma once
// DontDestroyOnLoad: keeps the first object that carries it alive for the whole process.
// The guard is per class, not per object: once any object carrying it has been kept, every
// later one (a copy made by reloading its scene, or another object altogether, whatever its
// name) destroys itself the moment it is created.

#include "platform/engine/component.h"

namespace pitlane {

// The game's static of this class, a runtime module (a fresh runtime starts with it false).
struct DontDestroyOnLoadStatics {
  bool created = false;
};

class DontDestroyOnLoad : public Component {
 public:
  // One flag per process (held by the runtime, so a fresh runtime starts with it false): set by
  // the first instance that keeps its object, never cleared.
  static bool& created();

  void awake() override;
};

}  // namespace pitlane
