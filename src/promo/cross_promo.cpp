#include "promo/cross_promo.h"

#include "platform/engine/runtime.h"
#include "platform/net/http_client.h"
#include "platform/ui/canvas_group.h"
#include "promo/promo_rotation.h"

namespace pitlane {

double& CrossPromo::pickGame() { return runtime().module<PromoRotation>().CrossPromo; }

void CrossPromo::set_alpha(float alpha) {
  if (auto* group = game_object().get_component<CanvasGroup>()) group->alpha = alpha;
}

bool CrossPromo::prepare() {
  Transform* parent = transform().parent();
  thisCanv = parent != nullptr ? parent->game_object().get_component<Canvas>() : nullptr;
  if (!thisCanv) {
    log_error("no canvas on the parent object of " + name());
    return false;
  }
  if (!txtTitle) {
    GameObject* o = runtime().find("_t8t_title");
    txtTitle = o != nullptr ? o->get_component<Text>() : nullptr;
    if (!txtTitle) {
      log_error("no title text: txtTitle unset and no active \"_t8t_title\" with a Text");
      return false;
    }
  }
  if (!imgPromo512) {
    GameObject* o = runtime().find("_promo512");
    imgPromo512 = o != nullptr ? o->get_component<RawImage>() : nullptr;
    if (!imgPromo512) {
      log_error("no picture target: imgPromo512 unset and no active \"_promo512\" with a RawImage");
      return false;
    }
  }
  // Meeting its own canvas in the list as well, the canvas climbs by at least 1 on every fetch
  // and ends strictly above every other canvas.
  for (Canvas* canvas : runtime().find_objects_of_type<Canvas>()) {
    if (canvas->sorting_order >= thisCanv->sorting_order) thisCanv->sorting_order = canvas->sorting_order + 1;
  }
  thisCanv->set_enabled(false);
  set_alpha(0);
  return true;
}

Routine CrossPromo::setThumb() {
  auto download = runtime().module<HttpClient>().http_get(thumbURL, HttpClient::kPictureBodyCap);
  www = download;
  if (txtTitle) txtTitle->text = promoText;
  // The picture is applied by showMivraAds; this keeps the download alive until it ends and
  // decodes it (said once, here, when it fails; shown as the placeholder all the same).
  co_await wait_until(download);
  (void)take_picture(*download, imgPromo512.get());
}

void CrossPromo::requestMivraAds() { restart_fetch(); }

void CrossPromo::showMivraAds() {
  if (!network) return;
  if (!www || !www->is_done()) {
    runtime().log().info("no ads available");
    return;
  }
  if (thisCanv) thisCanv->set_enabled(true);
  if (imgPromo512) imgPromo512->texture = www->texture();  // decoded when it arrived
  set_alpha(1);
}

void CrossPromo::goPromoGame() {
  // open_url refuses anything but http and https (with a log line): the link comes from the feed.
  runtime().app().open_url(link);
  closePromoGame();
}

void CrossPromo::closePromoGame() {
  set_alpha(0);
  if (thisCanv) thisCanv->set_enabled(false);
  restart_fetch();
}

}  // namespace pitlane
