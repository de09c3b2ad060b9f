/*
 * Reads and writes a material's texture offset by property name; an unknown name reads as a zero
 * offset.
 */
#include "platform/render/renderer.h"

namespace pitlane {

bool Material::set_texture_offset(std::string_view property, Vec2 offset) {
  if (property != kMainTexture) return false;
  main_texture_offset = offset;
  return true;
}

Vec2 Material::texture_offset(std::string_view property) const {
  return property == kMainTexture ? main_texture_offset : Vec2{};
}

}  // namespace pitlane
