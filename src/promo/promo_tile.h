#pragma once
// PromoTile: what PromoBanner and PromoIcon share. Hidden (canvas group alpha 0) from the start
// of each fetch; shows itself once a picture download is complete, with the title read at that
// moment.

#include "platform/engine/ref.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "promo/promo_feed.h"

namespace pitlane {

class PromoTile : public PromoFeed {
 public:
  Ref<RawImage> promoImage;

  void goPromoGame();

 protected:
  // The text that receives promoText (bannerText or gameName).
  [[nodiscard]] virtual Ref<Text>& title_target() = 0;

  bool prepare() override;
  void entry_chosen() override;

 private:
  Routine setThumb();
  void set_alpha(float alpha);
};

}  // namespace pitlane
