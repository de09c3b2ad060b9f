/*
 * Downloads the promotion feed for the running platform, moves a rotation counter on by one step
 * and copies the entry whose id equals it into promoText, thumbURL and link. fetchPromoFeed()
 * drives this: prepare(), an optional wait, the download, then read_feed() and process_feed(),
 * which takes the count before the games. Presenters join in through overrides: pickGame()
 * supplies the counter and entry_chosen() reacts to the entry. An entry that links to this game
 * itself skips entry_chosen() and starts another fetch after a growing delay.
 */
#include "promo/promo_feed.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/runtime.h"
#include "platform/net/http_client.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"

namespace pitlane {

namespace {
// The feed is made before it is attached to an object: no runtime of its own is at hand yet.
std::string server_address() {
  // With no current runtime the result is empty and the constructor's three addresses are bare
  // paths.
  if (!Runtime::has_current()) return {};
  std::string server = Runtime::current().app().settings().get("promo.server");
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server;
}
}  // namespace

PromoFeed::PromoFeed() {
  const std::string server = server_address();
  crossPromoXMLUrlAndroid = server + std::string(kAndroidFeedPath);
  crossPromoXMLUrlIOS = server + std::string(kIosFeedPath);
  crossPromoXMLUrlWeb = server + std::string(kWebFeedPath);
}

std::string PromoFeed::feed_url() const {
  switch (runtime().app().platform()) {
    case RuntimePlatform::Android:
      return crossPromoXMLUrlAndroid;
    case RuntimePlatform::IPhonePlayer:
      return crossPromoXMLUrlIOS;
    default:
      return crossPromoXMLUrlWeb;
  }
}

void PromoFeed::start() { restart_fetch(); }

void PromoFeed::log_error(std::string_view what) {
  runtime().log().error(std::string(error_prefix()) + std::string(what));
}

void PromoFeed::log_warning(std::string_view what) {
  runtime().log().warning(std::string(error_prefix()) + std::string(what));
}

// Doubles with each own entry met in a row: n = 0 gives 0, 1 gives 1 second, 2 gives 2, 5 gives
// 16, up to kMaxRefetchDelay.
double PromoFeed::own_entry_refetch_delay(int n) {
  if (n <= 0) return 0;
  return std::min(kMaxRefetchDelay, std::ldexp(1.0, std::min(n - 1, 30)));
}

// Decodes at no more than twice the target's size on screen: 100.3 by 50 gives limits of 201 and
// 100. Without a target or its RectTransform, kMaxPictureSide alone applies.
Texture PromoFeed::take_picture(Download& download, const RawImage* target) {
  int max_width = kMaxPictureSide;
  int max_height = kMaxPictureSide;
  if (target != nullptr) {
    if (const auto* rect = target->game_object().get_component<RectTransform>()) {
      const Rect r = rect->screen_rect();
      // NaN or a negative size (a broken layout) leaves the decoder's own limit.
      if (r.width > 0 && r.height > 0) {
        // The minimum is taken in double, before the cast, because a huge or infinite size would
        // not fit an int.
        max_width = static_cast<int>(std::min(std::ceil(2.0 * r.width), double{kMaxPictureSide}));
        max_height = static_cast<int>(std::min(std::ceil(2.0 * r.height), double{kMaxPictureSide}));
      }
    }
  }
  Texture picture = download.texture(max_width, max_height);
  if (!download.picture_error().empty()) {
    log_warning("picture " + Log::printable(download.url()) + ": " + Log::printable(download.picture_error()));
  }
  return picture;
}

bool PromoFeed::is_own_link(std::string_view url) const {
  // An empty identifier would be "contained" in every link and make the presenter fetch
  // forever; a game without an identifier has no own entry.
  // Looked up in place: this runs for every chosen entry, and a copy of the identifier is a
  // heap allocation per feed.
  const auto& values = runtime().app().settings().values();
  const auto it = values.find(std::string_view("app.identifier"));
  return it != values.end() && !it->second.empty() && url.find(it->second) != std::string_view::npos;
}

Routine PromoFeed::fetchPromoFeed(double wait) {
  if (!prepare()) co_return;
  if (wait > 0) {
    const Time& time = runtime().time();
    // Unscaled time keeps the delay independent of the game's time scale; the small tolerance
    // absorbs rounding in the sum.
    const double until = time.unscaled_time + wait;
    co_await wait_until([&time, until] { return time.unscaled_time >= until - 1e-9; });
  }
  auto www = runtime().module<HttpClient>().http_get(feed_url(), HttpClient::kFeedBodyCap);
  co_await wait_until(www);
  if (!www->error().empty()) {
    log_warning(Log::printable(www->error()));
    co_return;
  }
  if (!read_feed(www->body())) co_return;
  feed_processed();
}

bool PromoFeed::read_feed(std::string_view text) {
  auto read_into = [&](XmlDocument& doc) {
    std::string why;
    if (!doc.read(text, &why)) {
      log_error("feed is not readable XML: " + Log::printable(why));
      return false;
    }
    return process_feed(doc);
  };
  // A feed read while another is being processed gets its own document, since reading into feed_
  // would invalidate the nodes still being walked.
  if (processing_) {
    XmlDocument own;
    return read_into(own);
  }
  return read_into(feed_);
}

bool PromoFeed::process_feed(const XmlDocument& feed) {
  static constexpr std::array<std::string_view, 2> kNames = {"count", "game"};
  auto process_with = [&](std::array<std::vector<XmlNode>, 2>& nodes) {
    // The document has exactly one element (the reader refuses more), so "games/..." is the
    // children of that one when it is named so.
    feed.root().child("games").children_by_name(kNames, nodes);
    // The count must come first because ProcessGames() wraps the counter at countAds; a bad count
    // leaves the counter untouched.
    const bool ok = ProcessGamesCount(nodes[0]) && ProcessGames(nodes[1]);
    // Clearing keeps the vectors' storage for the next feed and drops nodes that the next read
    // would leave dangling.
    for (auto& list : nodes) list.clear();
    return ok;
  };
  if (processing_) {
    std::array<std::vector<XmlNode>, 2> own;
    return process_with(own);
  }
  // Resets the flag on every way out, exceptions included.
  class Processing {
   public:
    explicit Processing(bool& flag) : flag_(flag) { flag_ = true; }
    Processing(const Processing&) = delete;
    Processing& operator=(const Processing&) = delete;
    ~Processing() { flag_ = false; }

   private:
    bool& flag_;
  } processing(processing_);
  return process_with(feed_nodes_);
}

// The last count wins, and a feed without one keeps the earlier countAds.
bool PromoFeed::ProcessGamesCount(const std::vector<XmlNode>& nodes) {
  for (const XmlNode& node : nodes) {
    const auto id = node.attribute_view("id");
    const auto value = id ? parse_int16(*id) : std::nullopt;
    if (!value) {
      log_error(id ? "count id is not a 16-bit number: \"" + Log::printable(*id) + "\""
                   : std::string("count without an id"));
      return false;
    }
    countAds = *value;
  }
  return true;
}

bool PromoFeed::ProcessGames(const std::vector<XmlNode>& nodes) {
  // One step of the rotation per processed feed, before any entry is looked at.
  double& pick = pickGame();
  // With countAds 3 the counter runs 1, 2, 3, 1; if the count shrinks to 3 while it stands at 7,
  // it restarts at 1.
  if (pick < countAds) {
    pick += 1;
  } else {
    pick = 1;
  }
  for (const XmlNode& node : nodes) {
    const auto id = node.attribute_view("id");
    const auto value = id ? parse_int16(*id) : std::nullopt;
    if (!value) {
      log_error(id ? "game id is not a 16-bit number: \"" + Log::printable(*id) + "\""
                   : std::string("game without an id"));
      return false;
    }
    if (static_cast<double>(*value) != pick) continue;
    // Both arrays are walked by the same index, so their order must match.
    static constexpr std::array<const char*, 3> kNames = {"promoText", "thumbURL", "Link"};
    const std::array<std::string*, 3> fields = {&promoText, &thumbURL, &link};
    for (std::size_t k = 0; k < kNames.size(); ++k) {
      const XmlNode child = node.child(kNames[k]);
      if (!child) {
        log_error("game " + std::to_string(*value) + " has no " + std::string(kNames[k]));
        return false;
      }
      child.inner_text_to(*fields[k]);
    }
    if (is_own_link(link)) {
      runtime().log().info(own_entry_text());
      // The delay uses the tally before it is raised, so the first refetch has no delay and the
      // next waits 1 second.
      restart_fetch(own_entry_refetch_delay(own_entry_refetches_));
      own_entry_refetches_ = std::min(own_entry_refetches_ + 1, 64);
      return true;
    }
    // Another game's entry ends the run, so the next own entry is again refetched without delay.
    own_entry_refetches_ = 0;
    entry_chosen();
  }
  return true;
}

}  // namespace pitlane
