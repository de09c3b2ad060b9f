// The promotion feed's processing on hostile feeds: count and entry rules, conversion failures
// part-way, the own-entry restart. A presenter of its own stands in for the real ones so that
// no entry ever reaches the network: its feed URLs are empty (refused without a connection).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/engine/runtime.h"
#include "platform/net/http_client.h"
#include "promo/promo_feed.h"

namespace {

class FuzzPresenter : public pitlane::PromoFeed {
 public:
  double pick = 0;
  int chosen = 0;
  double& pickGame() override { return pick; }

 protected:
  bool prepare() override { return true; }
  void entry_chosen() override { ++chosen; }
  std::string_view error_prefix() const override { return "FUZZ ERROR: "; }
  std::string_view own_entry_text() const override { return "own entry"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  pitlane::RuntimeOptions options;
  options.memory_store = true;
  options.settings.set("app.identifier", "com.pitlane.game");
  pitlane::Runtime runtime(std::move(options));
  runtime.add_module<pitlane::HttpClient>();  // the own-entry restart asks it for the feed again
  auto& presenter = runtime.create_object("Fuzz").add_component<FuzzPresenter>();
  presenter.crossPromoXMLUrlAndroid.clear();
  presenter.crossPromoXMLUrlIOS.clear();
  presenter.crossPromoXMLUrlWeb.clear();
  // The first two bytes: the counter and the rotation length the presenter had before.
  presenter.pick = static_cast<double>(data[0] % 8);
  presenter.countAds = static_cast<std::int8_t>(data[1]);

  // A twin in the same state takes the presenter's own path (both lists in one walk); it must
  // come to the same state as the two selections by path.
  auto& twin = runtime.create_object("Twin").add_component<FuzzPresenter>();
  twin.crossPromoXMLUrlAndroid.clear();
  twin.crossPromoXMLUrlIOS.clear();
  twin.crossPromoXMLUrlWeb.clear();
  twin.pick = presenter.pick;
  twin.countAds = presenter.countAds;

  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  auto doc = pitlane::XmlDocument::parse(text);
  if (!doc) return 0;
  const double before = presenter.pick;
  const bool counted = presenter.ProcessGamesCount(doc->select_nodes("games/count"));
  const bool processed = counted && presenter.ProcessGames(doc->select_nodes("games/game"));
  if (twin.process_feed(*doc) != processed || twin.pick != presenter.pick || twin.countAds != presenter.countAds ||
      twin.chosen != presenter.chosen || twin.promoText != presenter.promoText || twin.thumbURL != presenter.thumbURL ||
      twin.link != presenter.link) {
    std::abort();
  }
  if (!counted) return 0;
  // The rotation rule: one step, to the next place or back to 1.
  const double expected = before < presenter.countAds ? before + 1 : 1;
  if (presenter.pick != expected) std::abort();
  runtime.frame(1.0f / 60.0f);
  return 0;
}
