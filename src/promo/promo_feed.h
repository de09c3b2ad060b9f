#pragma once
// PromoFeed: what the three promotion presenters share: the feed URLs, the fetch routine, the
// count and entry processing and the rotation rule. Each presenter class supplies its own
// preparation, its counter, its log texts and what it does with a chosen entry.
//
// Feed: <games><count id="N"/><game id="P"><promoText/><thumbURL/><Link/></game>...</games>.
// Each processed feed advances the class's counter once (1, 2, ..., N, 1, ...), and every
// `game` whose place equals the counter is taken, in document order. An entry whose link names
// this game (its application identifier) is passed over by fetching the feed again at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/xml/xml_document.h"

namespace pitlane {

class PromoFeed : public Component {
 public:
  // Defaults: the "promo.server" setting of the current runtime and the feed's paths.
  PromoFeed();

  std::string crossPromoXMLUrlAndroid;
  std::string crossPromoXMLUrlIOS;
  std::string crossPromoXMLUrlWeb;

  // Length of the rotation, as last read from a `count` element of this instance's feeds.
  std::int32_t countAds = 3;
  // The chosen entry; empty until the first pick.
  std::string promoText;
  std::string thumbURL;
  std::string link;

  // The rotation counter shared by every instance of the presenter's class.
  [[nodiscard]] virtual double& pickGame() = 0;

  // The feed URL for the running platform.
  [[nodiscard]] std::string feed_url() const;

  void start() override;

  // Both return false when the feed turned out unreadable part-way (logged); what was done up
  // to that point stays done.
  bool ProcessGamesCount(const std::vector<XmlNode>& nodes);
  bool ProcessGames(const std::vector<XmlNode>& nodes);

  static constexpr std::string_view kAndroidFeedPath = "/Int_Quor_Google.xml";
  static constexpr std::string_view kIosFeedPath = "/Int_Quor_Apple.xml";
  static constexpr std::string_view kWebFeedPath = "/Int_Quor_Google.xml";

 protected:
  Routine fetchPromoFeed();
  void restart_fetch() { start_routine(fetchPromoFeed()); }

  // The presenter's preparation steps; false when its set-up is missing (it logs why), which
  // ends the fetch before anything is fetched.
  virtual bool prepare() = 0;
  // A feed went through processing to its end (own entry and no pick included).
  virtual void feed_processed() {}
  // The entry just read is not this game's own: show it (the presenter's setThumb).
  virtual void entry_chosen() = 0;
  [[nodiscard]] virtual std::string_view error_prefix() const = 0;
  [[nodiscard]] virtual std::string_view own_entry_text() const = 0;

  // Feed and set-up faults (errors) and download failures (warnings: the network is outside
  // the game), each after the class's prefix.
  void log_error(std::string_view what);
  void log_warning(std::string_view what);

 private:
  [[nodiscard]] bool is_own_link(std::string_view url) const;
};

}  // namespace pitlane
