#include "flow/dont_destroy_on_load.h"

#include "platform/engine/runtime.h"

namespace pitlane {

namespace {
struct DontDestroyOnLoadStatics {
  bool created = false;
};
}  // namespace

bool& DontDestroyOnLoad::created() { return Runtime::current().service<DontDestroyOnLoadStatics>().created; }

void DontDestroyOnLoad::awake() {
  Runtime& rt = runtime();
  rt.log().info("Dont destroy : " + game_object().name());
  if (rt.service<DontDestroyOnLoadStatics>().created) {
    // At once rather than at the end of the frame: a copy must not get to start, update or play
    // anything next to the object that is kept. Nothing of this component is touched afterwards.
    rt.destroy_immediate(game_object());
    return;
  }
  rt.dont_destroy_on_load(game_object());
  rt.service<DontDestroyOnLoadStatics>().created = true;
}

}  // namespace pitlane
