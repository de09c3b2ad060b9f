#pragma once
// PromoIcon: an icon-sized promotion; behaves as PromoBanner with its own rotation counter, its
// own text field and its own log texts.

#include "promo/promo_tile.h"

namespace pitlane {

class PromoIcon : public PromoTile {
 public:
  Ref<Text> gameName;

  double& pickGame() override;

 protected:
  Ref<Text>& title_target() override { return gameName; }
  std::string_view error_prefix() const override { return "ICON ERROR: "; }
  std::string_view own_entry_text() const override { return "ICON name matched"; }
};

}  // namespace pitlane
