#pragma once
// CarSelection: the car shop. The player browses the cars one at a time, buys locked cars with
// coins, earns coins with a rewarded video (they fly into the coin counter one by one and are
// credited as each arrives) and chooses a car, which writes the chosen-car keys and opens
// "LevelSelection".
//
// Cars are numbered from 1; car n uses element n-1 of every per-car list. The shop works on its
// own copy of the balance (read when the scene loads) and writes every change of it back to
// "Coins" at once; the coin label (showcoins) shows each write on the next frame.
//
// Scene content: buy and choose buttons are placed so that a bought car cannot be bought again
// and a locked car cannot be chosen (for example on or under its lock object); these
// operations do not check the purchase keys themselves.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace pitlane {

class AudioSource;
class GameObject;

class CarSelection : public Component {
 public:
  // --- set by the scene -------------------------------------------------------------------
  // Per-car picture; exactly one is active while a car is shown.
  std::vector<Ref<GameObject>> CarsImages;
  // Per-car display object, shown with its picture; at least as many as CarsImages.
  std::vector<Ref<GameObject>> Cars;
  std::vector<std::int32_t> Price;
  // Per-car lock object, destroyed once the car is bought.
  std::vector<Ref<GameObject>> LockSprite;
  Ref<GameObject> LessCoinSprite;       // the not-enough-coins message
  Ref<GameObject> RewardedCoinsButton;  // shown only while a rewarded video is available
  std::int32_t amount = 0;              // coins (and flying coins) per completed video
  Ref<GameObject> rewardprefab;         // the coin picture copied for each flying coin
  Ref<GameObject> parent;               // UI parent of the flying coins
  Ref<GameObject> destination;          // where the coins fly to (the coin counter)
  Ref<AudioSource> CoinsSound;          // played as each coin arrives

  void start() override;
  void update() override;

  // --- button operations --------------------------------------------------------------------
  void btn_NextCar();
  void btn_PreviousCar();
  void PurchaseCar(int CarNumber);
  void btnNext(int CarNumber);
  void btnBack();
  void EarnCoins();

  // The rewarded video's completion handler.
  void CompleteMethod(bool completed, const std::string& advertiser);

  // Zero-based index of the car shown (0 when the scene loads).
  [[nodiscard]] std::int32_t car_index() const { return CarIndex; }
  // The shop's copy of the balance.
  [[nodiscard]] std::int32_t coins() const { return Coins; }

  static constexpr float kLessCoinSeconds = 1.0f;
  static constexpr float kScatter = 500.0f;  // world units around the shop's position

 private:
  void DisableImages();
  void DestroyLockSprites();
  void DisbaleCars();
  Routine LessCoinMessage();
  void animate();
  void show_car(std::int32_t index);
  void set_coins(long long value);

  std::int32_t CarIndex = 0;
  std::int32_t Coins = 0;
};

// "Closed rewarded from: <advertiser> -> Completed True|False"
[[nodiscard]] std::string closed_rewarded_line(bool completed, const std::string& advertiser);

}  // namespace pitlane
