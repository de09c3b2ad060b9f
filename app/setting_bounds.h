#pragma once
// The numeric settings and the ranges the game accepts for them. A value outside its range (or
// not a finite number) is refused when the settings file is read, with a message naming the key
// and the range, instead of reaching a conversion to an integer or a float it does not fit.
// README's Settings table lists the same ranges.

#include <string>
#include <vector>

namespace pitlane {
class Settings;
}

namespace pitlane::app {

struct SettingBounds {
  const char* key;
  double min;
  double max;
};

const std::vector<SettingBounds>& numeric_settings();

// Empty when every numeric setting in `settings` reads as a finite number inside its range;
// else "settings: KEY = VALUE is not a number from MIN to MAX" for the first one that does not.
[[nodiscard]] std::string check_numeric_settings(const Settings& settings);

}  // namespace pitlane::app
