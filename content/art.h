#pragma once
// Pictures and sounds the scenes use, all made in code: no asset files ship with the game.
// Each is made once per process and shared by every scene that asks for it.

#include <memory>

#include "platform/engine/math.h"
#include "platform/engine/texture.h"

namespace pitlane {
class AudioClip;
}

namespace pitlane::content::art {

Sprite solid(Color color);
Sprite coin();   // a gold disc
Sprite lock();   // a padlock on a transparent ground
Sprite disc();   // a white disc (tinted by the image colour)
Sprite ring();   // a white ring: a steering wheel's rim
Sprite arrow();  // a chevron pointing up
Sprite star();
Sprite glint();  // a soft four-pointed twinkle, white (tinted by the image colour)
Texture road();  // asphalt with a dashed centre line; scrolls along v
Texture grass();
Texture stripes();  // warning stripes for barriers
Texture kerb();     // red and white blocks across a strip; scrolls along v
Texture ground();   // light speckled ground, tinted by each theme's colour

std::shared_ptr<AudioClip> click_sound();
std::shared_ptr<AudioClip> coin_sound();
std::shared_ptr<AudioClip> engine_hum();
std::shared_ptr<AudioClip> music_loop();

}  // namespace pitlane::content::art
