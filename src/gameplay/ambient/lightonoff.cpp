/*
 * Flips four optional objects together, with the field a remembering the state.
 */
#include "gameplay/ambient/lightonoff.h"

namespace pitlane {

void lightonoff::onoff() {
  const bool on = a == 0;
  for (Ref<GameObject>* o : {&one, &two, &r1, &r2}) {
    if (*o) (*o)->set_active(on);
  }
  a = on ? 1 : 0;
}

}  // namespace pitlane
