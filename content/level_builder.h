#pragma once
// Turns one entry of the level table into a level of the "GamePlay" scene: an inactive root
// "Level_<mode>_<n>" holding the track, the checkpoint chain ending at the goal, the hazards,
// the mission and its props, plus the spawn point "Spawn_<mode>_<n>".

#include <vector>

#include "content/level_table.h"
#include "platform/engine/ref.h"

namespace pitlane {
class Runtime;
class GameObject;
class Collider;
class Text;
class MissionAI;
class Button;
}  // namespace pitlane

namespace pitlane::content {

// Scene-wide objects the level's components refer to.
struct LevelWiring {
  Ref<GameObject> btnWeapon;
  Ref<GameObject> moveJoystick;
  Ref<GameObject> pnBlood;
  Ref<Text> txtTimer;
  Ref<Collider> carSpecialCollider;
  Ref<GameObject> player;  // what the guide arrows point back at
  // The tutorial's nine prompts and the button on each (only level 1 of mode 1 has a tutorial).
  std::vector<Ref<GameObject>> tutorial_prompts;
  std::vector<Ref<Button>> tutorial_buttons;
};

struct BuiltLevel {
  GameObject* root = nullptr;
  GameObject* spawn = nullptr;
  MissionAI* mission = nullptr;
};

BuiltLevel build_level(Runtime& rt, const LevelEntry& entry, const LevelWiring& wiring);

}  // namespace pitlane::content
