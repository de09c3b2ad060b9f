#include "promo/promo_tile.h"

#include "platform/engine/runtime.h"
#include "platform/net/http_client.h"
#include "platform/ui/canvas_group.h"

namespace pitlane {

void PromoTile::set_alpha(float alpha) {
  if (auto* group = game_object().get_component<CanvasGroup>()) group->alpha = alpha;
}

bool PromoTile::prepare() {
  set_alpha(0);
  return true;
}

void PromoTile::entry_chosen() {
  // The URL comes from the feed: a line break in it must not start a line of its own.
  runtime().log().info("starting thumb setting : " + Log::printable(thumbURL));
  start_routine(setThumb());
}

Routine PromoTile::setThumb() {
  auto download = runtime().module<HttpClient>().http_get(thumbURL, HttpClient::kPictureBodyCap);
  co_await wait_until(download);
  if (download->progress() != 1.0f) {
    log_warning("picture " + Log::printable(download->url()) + ": " + Log::printable(download->error()));
    co_return;
  }
  // A complete body that is not a picture still shows, as the placeholder (logged).
  const Texture picture = take_picture(*download, promoImage.get());
  if (promoImage) promoImage->texture = picture;
  if (Ref<Text>& title = title_target()) title->text = promoText;
  set_alpha(1);
}

void PromoTile::goPromoGame() {
  // open_url refuses anything but http and https (with a log line): the link comes from the feed.
  runtime().app().open_url(link);
  restart_fetch();
}

}  // namespace pitlane
