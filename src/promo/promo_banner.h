#pragma once
// PromoBanner: a banner-sized promotion that shows itself as soon as its picture has arrived.

#include "promo/promo_tile.h"

namespace pitlane {

class PromoBanner : public PromoTile {
 public:
  Ref<Text> bannerText;

  double& pickGame() override;

 protected:
  Ref<Text>& title_target() override { return bannerText; }
  std::string_view error_prefix() const override { return "Mivra icon ERROR: "; }
  std::string_view own_entry_text() const override { return "mivra icon name matched"; }
};

}  // namespace pitlane
