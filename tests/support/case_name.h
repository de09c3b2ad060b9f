#pragma once
// Name generators for parameterised tests, so CTest lists "Suite/Test/OneCoinShort" instead of
// "Suite/Test/3" followed by the raw bytes of the parameter.

#include <gtest/gtest.h>

#include <string>

namespace pitlane::testing {

// Names each case after its own `name` field (letters, digits and '_' only).
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& p) const {
    return std::string(p.param.name);
  }
};

// A number as a name part: "7", "Minus7".
inline std::string name_part(long long value) {
  return value < 0 ? "Minus" + std::to_string(value).substr(1) : std::to_string(value);
}

}  // namespace pitlane::testing
