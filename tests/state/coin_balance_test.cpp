/*
 * Checks that adding to a coin balance and clamping a wider value both stop at the ends of the
 * signed 32-bit range instead of wrapping around.
 */
#include "state/coin_balance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/case_name.h"

namespace pitlane {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct AddCase {
  const char* name;
  std::int32_t balance;
  std::int32_t amount;
  std::int32_t want;
};

class CoinBalance : public ::testing::TestWithParam<AddCase> {};

TEST_P(CoinBalance, ChangesSaturateAtTheStoredRange) {
  const AddCase& c = GetParam();
  EXPECT_EQ(add_coins(c.balance, c.amount), c.want);
}

// kMin + 10 - 250 would land 240 below the range, so it stops at kMin. The last case must not be
// cut: kMax + kMin is -1, well inside the range, although both operands are extremes.
INSTANTIATE_TEST_SUITE_P(Changes, CoinBalance,
                         ::testing::Values(AddCase{"Reward", 1200, 500, 1700}, AddCase{"Purchase", 250, -250, 0},
                                           AddCase{"RewardReachesTheTop", kMax - 500, 500, kMax},
                                           AddCase{"RewardPastTheTopStops", kMax - 100, 500, kMax},
                                           AddCase{"RewardAtTheTopStays", kMax, 500, kMax},
                                           AddCase{"ChargePastTheBottomStops", kMin + 10, -250, kMin},
                                           AddCase{"LargestChargeOfTheLargestBalance", kMax, kMin, -1}),
                         ::pitlane::testing::CaseName());

TEST(CoinBalance, ClampKeepsValuesInsideAndCutsTheOthers) {
  EXPECT_EQ(clamp_coin_balance(0), 0);
  EXPECT_EQ(clamp_coin_balance(-42), -42);
  // Widened before the 1 is added, because the sum would overflow in 32 bits before the clamp ever
  // saw it.
  EXPECT_EQ(clamp_coin_balance(static_cast<long long>(kMax) + 1), kMax);
  EXPECT_EQ(clamp_coin_balance(static_cast<long long>(kMin) - 1), kMin);
}

}  // namespace
}  // namespace pitlane
