#pragma once
// The coin balance is stored as a 32-bit integer ("Coins"). Every change to it — a level's
// reward, a purchase, a rewarded video's payout — saturates at the ends of that range: a
// reward near the top stops at the maximum instead of wrapping into a negative balance.

#include <cstdint>
#include <limits>

namespace pitlane {

[[nodiscard]] constexpr std::int32_t clamp_coin_balance(long long value) {
  constexpr long long lo = std::numeric_limits<std::int32_t>::min();
  constexpr long long hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lo ? lo : value > hi ? hi : value);
}

// `balance` changed by `amount` (negative: a charge), kept inside the stored range.
[[nodiscard]] constexpr std::int32_t add_coins(std::int32_t balance, std::int32_t amount) {
  return clamp_coin_balance(static_cast<long long>(balance) + amount);
}

}  // namespace pitlane
