#pragma once
// CrossPromo: the full-screen promotion. It prepares an entry while hidden (its canvas, on the
// parent object, disabled and its canvas group at alpha 0), raises its canvas above every other
// canvas on every fetch, and shows itself only when showMivraAds is called.

#include <memory>

#include "platform/engine/ref.h"
#include "platform/net/download.h"
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "promo/promo_feed.h"

namespace pitlane {

class CrossPromo : public PromoFeed {
 public:
  // Optional; when unset the fetch routine looks up the active objects "_t8t_title" (Text) and
  // "_promo512" (RawImage).
  Ref<Text> txtTitle;
  Ref<RawImage> imgPromo512;

  // The picture download started last; empty until the first one.
  std::shared_ptr<Download> www;
  // The canvas of the parent object, set by the fetch routine.
  Ref<Canvas> thisCanv;
  // A feed has been downloaded and processed; never set back.
  bool network = false;

  double& pickGame() override;

  void requestMivraAds();
  void showMivraAds();
  void goPromoGame();
  void closePromoGame();

 protected:
  bool prepare() override;
  void feed_processed() override { network = true; }
  void entry_chosen() override { start_routine(setThumb()); }
  std::string_view error_prefix() const override { return "Mivra Interstitial ERROR: "; }
  std::string_view own_entry_text() const override { return "name matched intersitial"; }

 private:
  Routine setThumb();
  void set_alpha(float alpha);
};

}  // namespace pitlane
