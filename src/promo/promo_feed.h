#pragma once
// PromoFeed: what the three promotion presenters share: the feed URLs, the fetch routine, the
// count and entry processing and the rotation rule. Each presenter class supplies its own
// preparation, its counter, its log texts and what it does with a chosen entry.
//
// Feed: <games><count id="N"/><game id="P"><promoText/><thumbURL/><Link/></game>...</games>.
// Each processed feed advances the class's counter once (1, 2, ..., N, 1, ...), and every
// `game` whose place equals the counter is taken, in document order. An entry whose link names
// this game (its application identifier) is passed over by fetching the feed again.
//
// That refetch is driven by outside data: a feed whose only entry is this game's own would make
// the presenter download it again and again, hundreds of times a second, for as long as it
// exists. So the first refetch in a row starts its download at once and each later one waits
// first, 1 s, 2 s, 4 s, ... up to 60 s of unscaled time (a paused game still spaces them), until
// a feed yields a real pick. The new routine's preparation still runs at once.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/texture.h"
#include "platform/xml/xml_document.h"

namespace pitlane {

class Download;
class RawImage;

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
  // A read feed's `games/count` and then its `games/game` elements through the two above, both
  // lists gathered in one walk over the entries into storage kept between feeds; false as they
  // return it. The nodes are dropped before it returns: none outlives `feed`.
  bool process_feed(const XmlDocument& feed);
  // A downloaded feed's text read into the document this presenter keeps (no allocation for a
  // feed of a few entries once it has read one) and processed as above; false when it is not
  // readable (logged) or process_feed returns false.
  bool read_feed(std::string_view text);

  static constexpr std::string_view kAndroidFeedPath = "/Int_Quor_Google.xml";
  static constexpr std::string_view kIosFeedPath = "/Int_Quor_Apple.xml";
  static constexpr std::string_view kWebFeedPath = "/Int_Quor_Google.xml";

  // The wait before the download of the n-th own-entry refetch in a row (n from 0): 0, then
  // 1 s doubling up to kMaxRefetchDelay seconds.
  [[nodiscard]] static double own_entry_refetch_delay(int n);
  static constexpr double kMaxRefetchDelay = 60;

 protected:
  // `wait` seconds of unscaled time pass between the preparation and the download.
  Routine fetchPromoFeed(double wait = 0);
  void restart_fetch(double wait = 0) { start_routine(fetchPromoFeed(wait)); }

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

  // The picture of a finished download, shrunk to at most twice the size `target` shows it at
  // (screens are often denser than the layout's units; more is never seen). A failed download
  // or a picture that does not decode is logged as a warning naming the URL, and yields the
  // placeholder.
  Texture take_picture(Download& download, const RawImage* target);

 private:
  [[nodiscard]] bool is_own_link(std::string_view url) const;

  // Own-entry refetches since the last real pick.
  int own_entry_refetches_ = 0;
  // The count and game elements of the feed being processed (empty between feeds).
  std::array<std::vector<XmlNode>, 2> feed_nodes_;
  // The last feed read, kept for its storage.
  XmlDocument feed_;
  // A feed is being processed. A feed read or processed in the meantime (from a chosen entry's
  // handler, or a refetch whose download is done at once) takes a document and node lists of
  // its own, so the nodes in use stay valid.
  bool processing_ = false;
};

}  // namespace pitlane
