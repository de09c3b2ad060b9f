#pragma once
// Every key the game itself reads or writes in the persistent store. This header is the one
// place keys are spelled; code elsewhere uses these names.

#include <string>

namespace pitlane::keys {

// The progress record's twelve keys (read and written only by Preferences).
inline constexpr const char* kLevel = "level";
inline constexpr const char* kLevelUnlock = "levelUnlock";
inline constexpr const char* kLevelm2 = "levelm2";
inline constexpr const char* kLevelUnlockm2 = "levelUnlockm2";
inline constexpr const char* kLevelm3 = "levelm3";
inline constexpr const char* kLevelUnlockm3 = "levelUnlockm3";
inline constexpr const char* kScore = "score";
inline constexpr const char* kRateUs = "rateUs";
inline constexpr const char* kControl = "control";
inline constexpr const char* kSwordSelected = "swordSelected";
inline constexpr const char* kSword1Unlock = "sword1Unlock";
inline constexpr const char* kSword2Unlock = "sword2Unlock";

// Written directly; durable with the next save or at exit.
inline constexpr const char* kCoins = "Coins";
inline constexpr const char* kPolicyAgreed = "PolicyAgreed";
inline constexpr const char* kCarNumberPrefix = "CarNumber";
// Spelled so on purpose: stored data depends on it.
inline constexpr const char* kPurchasedTruckPrefix = "PuechasedTruck";

// Kept by packages; game code never touches them (only Preferences::Reset erases them).
inline constexpr const char* kUserConsent = "UserConsent";
inline constexpr const char* kMinimapCameraHeight = "MinimapCameraHeight";

// "CarNumber" + n, n the 1-based car number: 1 for the car chosen in the shop.
inline std::string car_number(int n) { return kCarNumberPrefix + std::to_string(n); }
// "PuechasedTruck" + i, i the 0-based car index: 1 once the car is bought.
inline std::string purchased_truck(int i) { return kPurchasedTruckPrefix + std::to_string(i); }

}  // namespace pitlane::keys
