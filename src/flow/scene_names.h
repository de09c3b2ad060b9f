#pragma once
// The scene names live in scenes/scene_names.h, where every game folder may include them; this
// forward stays for code written before the move. Include scenes/scene_names.h.
#include "scenes/scene_names.h"
