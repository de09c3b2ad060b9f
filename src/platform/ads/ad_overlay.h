#pragma once
// The engine objects a house advert is made of, shared by the mediation package and the splash
// package: a persistent root canvas above the game, a full-screen panel with its title, and the
// close button in the top-right corner. The front end draws them like any other canvas.

#include <functional>

#include "platform/engine/math.h"

namespace pitlane {

class GameObject;
class Runtime;

// A root object with a Canvas at `sorting_order`, kept across scene loads.
GameObject& make_ad_overlay(Runtime& runtime, const char* name, int sorting_order);
// An overlay covering the screen in `background`, with `title` across it.
GameObject& make_full_screen_ad(Runtime& runtime, const char* name, int sorting_order, Color background,
                                const char* title);
// A close button named `name` in the top-right corner of `overlay`; its binding is "name()".
void add_ad_close_button(Runtime& runtime, GameObject& overlay, const char* name, std::function<void()> on_close);

}  // namespace pitlane
