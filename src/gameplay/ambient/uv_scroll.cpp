/*
 * Sets the main texture's offset to the negated game time multiplied by the scroll speeds, on the
 * renderer found in start; without a renderer, update does nothing.
 */
#include "gameplay/ambient/uv_scroll.h"

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/render/renderer.h"

namespace pitlane {

void UvScroll::start() { rend = game_object().get_component<Renderer>(); }

void UvScroll::update() {
  if (!rend) return;
  const double t = runtime().time().time;
  rend->material.set_texture_offset(Material::kMainTexture,
                                    {static_cast<float>(-t * scrollSpeed_u), static_cast<float>(-t * scrollSpeed_v)});
}

}  // namespace pitlane
