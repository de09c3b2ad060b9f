/*
 * Presenters download a promo feed from a loopback server and are checked on which entry they
 * pick, what they show, what they log and how often they ask again. A feed that reads as XML goes
 * through fixed steps: the count elements set the rotation length, the rotation of the presenter's
 * class moves on one place, and the entries with that place are taken in document order and start
 * their pictures. An entry that links to the game itself is passed over and leads to another
 * download, spaced by a growing delay. Most tests publish a feed, create a tile, run frames until
 * something shows or the network is quiet, then compare rotation, texts, log and server hits. A
 * failure keeps the steps already done, so the expected values tell how far processing got.
 */
#include "promo/promo_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "promo_test_support.h"

namespace pitlane::testing {
namespace {

class PromoFeedTest : public PromoTest {
 protected:
  // A new icon presenter; waits until it showed an entry and returns its title.
  std::string next_icon_title(const std::string& name) {
    // Each call adds a new presenter and leaves the earlier ones in place, so a title that moves
    // on from call to call comes from the rotation shared by the class, not from state in one
    // instance.
    auto tile = make_tile<PromoIcon>(name);
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns void.
    // After a timeout the current text is still returned to the caller's comparison.
    EXPECT_TRUE(pump([&] { return tile.visible(); })) << name;
    return tile.text->text;
  }
};

TEST_F(PromoFeedTest, UrlDefaultsComeFromTheFeedServerSetting) {
  auto tile = make_tile<PromoIcon>("Icon");
  EXPECT_EQ(tile.presenter->crossPromoXMLUrlAndroid, server.base() + "/Int_Quor_Google.xml");
  EXPECT_EQ(tile.presenter->crossPromoXMLUrlIOS, server.base() + "/Int_Quor_Apple.xml");
  EXPECT_EQ(tile.presenter->crossPromoXMLUrlWeb, server.base() + "/Int_Quor_Google.xml");
}

TEST_F(PromoFeedTest, FeedUrlFollowsTheRunningPlatform) {
  struct Case {
    RuntimePlatform platform;
    const char* path;
  } cases[] = {
      {RuntimePlatform::Android, "/android.xml"},
      {RuntimePlatform::IPhonePlayer, "/ios.xml"},
      {RuntimePlatform::LinuxPlayer, "/web.xml"},
      {RuntimePlatform::WindowsPlayer, "/web.xml"},
  };
  for (const auto& c : cases) {
    world->app().set_platform(c.platform);
    // Two platforms use /web.xml, so the hits are compared with the number before this case and
    // not with 1.
    const int before = server.hits(c.path);
    auto tile = make_tile<PromoIcon>("Icon");
    // The addresses are set after the component is created but before the first frame. The request
    // reaches these paths, so the presenter must read its address when it starts the fetch, not on
    // creation.
    tile.presenter->crossPromoXMLUrlAndroid = server.url("/android.xml");
    tile.presenter->crossPromoXMLUrlIOS = server.url("/ios.xml");
    tile.presenter->crossPromoXMLUrlWeb = server.url("/web.xml");
    world.frame();
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.hits(c.path), before + 1) << platform_name(c.platform);
    world->destroy_immediate(*tile.object);
  }
  // Four cases give four hits in total, which rules out a case that also fetched another
  // platform's feed.
  EXPECT_EQ(server.hits("/android.xml") + server.hits("/ios.xml") + server.hits("/web.xml"), 4);
}

TEST_F(PromoFeedTest, RotationGoesRoundAcrossPresentersOfOneClass) {
  serve_feed(make_feed("3", places(3)));
  EXPECT_EQ(next_icon_title("A"), "Game 1");
  EXPECT_EQ(next_icon_title("B"), "Game 2");
  EXPECT_EQ(next_icon_title("C"), "Game 3");
  // The rotation stands at 3, which is not below the count of 3, so the fourth presenter goes back
  // to place 1.
  EXPECT_EQ(next_icon_title("D"), "Game 1");
  // The stored value is the place last picked and not the number of fetches: four feeds were
  // processed, yet it is 1.
  EXPECT_EQ(rotation().PromoIcon, 1.0);

  // Another class keeps a rotation of its own.
  auto banner = make_tile<PromoBanner>("Banner");
  ASSERT_TRUE(pump([&] { return banner.visible(); }));
  EXPECT_EQ(banner.text->text, "Game 1");
  EXPECT_EQ(rotation().PromoBanner, 1.0);
  // A rotation starts at 0, and no presenter of this class has processed a feed here.
  EXPECT_EQ(rotation().CrossPromo, 0.0);
}

TEST_F(PromoFeedTest, RotationSurvivesSceneLoadsButNotTheProcess) {
  serve_feed(make_feed("3", places(3)));
  world.scene("Menu", [](Runtime&) {});
  EXPECT_EQ(next_icon_title("A"), "Game 1");
  world.load("Menu");
  // Place 2 shows that the value 1 left by the first tile outlived the load; a rotation kept in
  // the scene would give place 1 again.
  EXPECT_EQ(next_icon_title("B"), "Game 2");
  world.restart();
  EXPECT_EQ(next_icon_title("C"), "Game 1") << "a new run of the game starts again at place 1";
}

TEST_F(PromoFeedTest, TwoPresentersInOneSceneShowConsecutivePlaces) {
  serve_feed(make_feed("3", places(3)));
  auto a = make_tile<PromoIcon>("A");
  auto b = make_tile<PromoIcon>("B");
  ASSERT_TRUE(pump([&] { return a.visible() && b.visible(); }));
  EXPECT_NE(a.text->text, b.text->text);
  // Either download may finish first, so which tile gets which place is open. Only the pair of
  // titles is fixed.
  const std::set<std::string> titles{a.text->text, b.text->text};
  EXPECT_EQ(titles, (std::set<std::string>{"Game 1", "Game 2"}));
  // The picture of place 1 has red 10 and that of place 2 has red 20, so a title combined with the
  // other entry's picture would fail here.
  EXPECT_EQ(a.picture_red(), a.text->text == "Game 1" ? 10 : 20) << "title and picture of one entry";
}

TEST_F(PromoFeedTest, WithoutACountTheRotationLengthStays) {
  // Fresh instances: 3 from creation.
  serve_feed(make_feed(std::nullopt, places(4)));
  EXPECT_EQ(next_icon_title("A"), "Game 1");
  EXPECT_EQ(next_icon_title("B"), "Game 2");
  EXPECT_EQ(next_icon_title("C"), "Game 3");
  // The feed has four entries but no count, so the length stays 3 and place 4 is not reached: 1,
  // 2, 3, then 1 again.
  EXPECT_EQ(next_icon_title("D"), "Game 1");

  // One instance that read a count of 2 earlier keeps 2 when a later feed has none.
  auto tile = make_tile<PromoIcon>("E");
  // The rotation stands at 1 after tile D. With a count of 2 the next pick is 1 + 1 = 2, hence the
  // title expected below.
  serve_feed(make_feed("2", places(4)));
  ASSERT_TRUE(pump([&] { return tile.visible(); }));
  EXPECT_EQ(tile.text->text, "Game 2");
  serve_feed(make_feed(std::nullopt, places(4)));
  tile.presenter->goPromoGame();
  ASSERT_TRUE(pump([&] { return tile.visible(); }));
  EXPECT_EQ(tile.presenter->countAds, 2);
  EXPECT_EQ(tile.text->text, "Game 1") << "2 is not below a count of 2: back to place 1";
}

TEST_F(PromoFeedTest, LastCountElementWins) {
  // Counts are read in document order and each one overwrites the length, so 5 is replaced by 2.
  // The spaces in ' 2 ' do not stop the conversion.
  serve_feed("<games><count id='5'/><count id=' 2 '/></games>");
  auto tile = make_tile<PromoIcon>("A");
  world.frame();
  ASSERT_TRUE(settle());
  EXPECT_EQ(tile.presenter->countAds, 2);
}

TEST_F(PromoFeedTest, CountAfterTheEntriesStillSetsTheRotationBeforeThePick) {
  std::string feed = make_feed(std::nullopt, places(4));
  // Searching from the end puts the count directly before the closing tag, behind all four
  // entries. A reader that picked while still walking the entries would use the default 3 and give
  // the third tile Game 3.
  feed.insert(feed.rfind("</games>"), "  <count id=\"2\"/>\n");
  serve_feed(feed);
  EXPECT_EQ(next_icon_title("A"), "Game 1");
  EXPECT_EQ(next_icon_title("B"), "Game 2");
  EXPECT_EQ(next_icon_title("C"), "Game 1") << "a rotation of 2 read from the end of the feed, not the default 3";
}

TEST_F(PromoFeedTest, CountOfZeroOrLessAlwaysPicksPlaceOne) {
  // With a count of 0 the starting value 0 is not below it, so the pick becomes 1; on the next
  // fetch 1 is not below 0 either, so it becomes 1 again. Negative counts behave alike, down to
  // the smallest 16-bit number.
  for (const char* count : {"0", "-5", "-32768"}) {
    // A world of its own gives each count a rotation that starts at 0, and the three fetches
    // inside it share that rotation.
    World other(settings_for(server));
    serve_feed(make_feed(count, places(3)));
    for (int i = 0; i < 3; ++i) {
      auto& o = other->create_object("Icon");
      auto& group = o.add_component<CanvasGroup>();
      // The group starts hidden, so the alpha of 1 awaited below can only come from the presenter
      // having shown its entry.
      group.alpha = 0;
      auto& icon = o.add_component<PromoIcon>();
      auto& text = other->create_object("t", &o.transform()).add_component<Text>();
      icon.gameName = text;
      ASSERT_TRUE(pump_until(other, [&] { return group.alpha == 1.0f; }));
      EXPECT_EQ(text.text, "Game 1") << "count " << count << ", fetch " << i;
    }
  }
}

TEST_F(PromoFeedTest, OwnEntryIsPassedOverWithOneMoreDownload) {
  auto entries = places(3);
  entries[1].link = kOwnLink;
  serve_feed(make_feed("3", entries));
  EXPECT_EQ(next_icon_title("A"), "Game 1");
  // Taken after tile A, so the difference covers tile B alone: one download that picks place 2,
  // the own entry, and one more that picks place 3.
  const int hits = server.hits(kFeedPath);
  auto tile = make_tile<PromoIcon>("B");
  ASSERT_TRUE(pump([&] { return tile.visible(); }));
  EXPECT_EQ(tile.text->text, "Game 3");
  EXPECT_EQ(server.hits(kFeedPath), hits + 2);
  EXPECT_EQ(world.log().count("ICON name matched"), 1u);
  EXPECT_FALSE(world.log().contains("starting thumb setting : " + entries[1].thumb));
  // The own entry is recognised before its picture is requested.
  EXPECT_EQ(server.hits("/p2.png"), 0);
}

TEST_F(PromoFeedTest, LinkThatContainsTheIdentifierCountsAsOwn) {
  auto entries = places(1);
  // Here the link goes on with ".pro" after the identifier, so a comparison of the whole id
  // parameter would let it through as another game.
  entries[0].link = "https://play.google.com/store/apps/details?id=com.pitlane.game.pro";
  serve_feed(make_feed("1", entries));
  auto tile = make_tile<PromoBanner>("Banner");
  // The tile stays hidden, so the log line is the event to wait for. With a count of 1 each later
  // fetch picks the same entry.
  ASSERT_TRUE(pump([&] { return world.log().count("mivra icon name matched") >= 1; }));
  EXPECT_FALSE(tile.visible());
}

TEST_F(PromoFeedTest, OnlyOwnEntryKeepsFetchingWithoutBlockingFrames) {
  serve_feed(make_feed("1", {{"1", "Pitlane", server.url("/own.png"), kOwnLink}}));
  auto tile = make_tile<PromoIcon>("Icon");
  const auto frame0 = world->time().frame_count;
  ASSERT_TRUE(pump([&] { return server.hits(kFeedPath) >= 5; }));
  EXPECT_GT(world->time().frame_count - frame0, 5) << "one download after another, frames going on";
  // The fifth request may have reached the server while its answer is not yet processed, so only
  // four lines are certain.
  EXPECT_GE(world.log().count("ICON name matched"), 4u);
  EXPECT_FALSE(tile.visible());
  EXPECT_EQ(server.hits("/own.png"), 0);
  // Never two feed downloads at once: each new fetch starts when the previous one was processed.
  EXPECT_LE(world->service<HttpClient>().in_flight(), 1u);

  world->destroy_immediate(*tile.object);
  world.run_frames(3);
  // A request sent just before the presenter was destroyed may still reach the server late, hence
  // the allowance of one more hit below.
  const int after = server.hits(kFeedPath);
  world.run_frames(30);
  EXPECT_LE(server.hits(kFeedPath), after + 1) << "the fetching ends with the presenter";
}

// A feed whose only entry is this game's own would otherwise be fetched again and again, as
// fast as the network answers. Each download here is handed over in frames that take no time,
// so the game time between two requests is the presenter's own wait alone.
class OwnEntryRefetchTest : public PromoFeedTest {
 protected:
  // Runs `seconds` of unscaled time in frames of 1/60 s and returns the unscaled time of every
  // feed request the server saw.
  std::vector<double> run_and_time_requests(double seconds) {
    std::vector<double> times;
    const double end = world->time().unscaled_time + seconds;
    while (world->time().unscaled_time < end) {
      world.frame();
      // The download is finished without moving the clock, so network speed adds nothing to the
      // gaps measured.
      if (!drain()) {
        // A recorded failure and a break take the place of ASSERT, which cannot be used in a
        // function that returns a value.
        ADD_FAILURE() << "a download did not finish";
        break;
      }
      // Several requests can fall between two looks at the counter: the refetch without delay goes
      // out during the zero-length frames of drain(). Both then get the same time, which gives the
      // gap of 0 that the tests expect.
      while (seen_ < server.hits(kFeedPath)) {
        ++seen_;
        times.push_back(world->time().unscaled_time);
      }
    }
    return times;
  }
  // Zero-length frames until no download is in flight.
  bool drain() {
    // The limit runs on the real clock, because game time stands still in these frames and could
    // not end the loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (world->service<HttpClient>().in_flight() > 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      world.frame(0.0f);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Starting at index 1 gives one gap fewer than there are times, and none for an empty list or a
  // single time.
  static std::vector<double> gaps(const std::vector<double>& times) {
    std::vector<double> out;
    for (std::size_t i = 1; i < times.size(); ++i) out.push_back(times[i] - times[i - 1]);
    return out;
  }
  // Only the leading gaps named in `want` are compared; further ones are ignored, so a test that
  // cares about the total must check the number of requests itself. The size check comes first
  // because the loop indexes `got` by the length of `want`.
  static void expect_gaps(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_GE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      // A wait ends in the first frame at or after its moment: up to one frame late.
      EXPECT_GE(got[i], want[i] - 1e-6) << "gap " << i;
      EXPECT_LE(got[i], want[i] + 1.5 / 60.0) << "gap " << i;
    }
  }
  // One entry at place 1 with a count of 1: whatever the rotation held, the pick is 1 and meets
  // the game's own link.
  void serve_own_only() { serve_feed(make_feed("1", {{"1", "Pitlane", server.url("/own.png"), kOwnLink}})); }

  // Requests already timed. It is kept across calls, so a second run reports only the requests
  // made since the first.
  int seen_ = 0;
};

TEST_F(OwnEntryRefetchTest, RefetchesAreSpacedOutDoublingUpToAMinuteOfUnscaledTime) {
  serve_own_only();
  world->set_time_scale(0);  // a paused game spaces them all the same
  auto tile = make_tile<PromoIcon>("Icon");
  const std::vector<double> times = run_and_time_requests(200);
  // The first refetch goes at once, then 1, 2, 4, ... 32 s, then once a minute.
  expect_gaps(gaps(times), {0, 1, 2, 4, 8, 16, 32, 60, 60});
  // The expected gaps add up to 183 s, and the next request would be due at about 243 s. Ten
  // requests therefore fit into 200 s.
  EXPECT_EQ(times.size(), 10u) << "in 200 s";
  EXPECT_EQ(world.log().count("ICON name matched"), times.size()) << "one line per download, no more";
  EXPECT_FALSE(tile.visible());
  EXPECT_EQ(server.hits("/own.png"), 0);
}

TEST_F(OwnEntryRefetchTest, ARealPickStartsTheSpacingAgain) {
  serve_own_only();
  auto tile = make_tile<PromoIcon>("Icon");
  expect_gaps(gaps(run_and_time_requests(10)), {0, 1, 2, 4});  // requests at 0, 0, 1, 3, 7

  // The next one (at 15 s) finds a real entry and shows it.
  auto entries = places(1);
  serve_feed(make_feed("1", entries));
  // The clock stands at about 10 s, and the waiting request is due at about 15 s. Six more seconds
  // cover it and leave time for the picture.
  run_and_time_requests(6);
  ASSERT_TRUE(tile.visible());
  EXPECT_EQ(tile.text->text, "Game 1");

  // A tap fetches again, and meets the own entry: the spacing starts from the beginning.
  serve_own_only();
  tile.presenter->goPromoGame();
  const std::vector<double> after = run_and_time_requests(4);
  // The times come from this run alone, so the first gap lies between the tap's own request and
  // its refetch. Had the spacing not started again, that gap would be 8 s or more instead of 0.
  expect_gaps(gaps(after), {0, 1, 2});
}

TEST_F(OwnEntryRefetchTest, RefetchDelayTable) {
  // The delay is 0 for n = 0 and doubles from 1 s after that, so n = 6 gives 32 s. For n = 7
  // doubling would give 64 s, which the limit cuts to 60 s. The entry for 1000 makes sure that a
  // large n stays at the limit and does not overflow.
  struct Case {
    int n;
    double delay;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {6, 32}, {7, 60}, {8, 60}, {1000, 60}};
  for (const auto& c : cases) EXPECT_EQ(PromoFeed::own_entry_refetch_delay(c.n), c.delay) << c.n;
}

TEST_F(PromoFeedTest, EntriesOutsideTheRotationAreNeverPicked) {
  auto entries = places(3);
  // With a count of 3 the rotation yields only 1, 2 or 3. The ids 0 and -1 lie below that range
  // and 4 lies above it.
  entries[0].id = "0";
  entries[1].id = "-1";
  entries[2].id = "4";
  serve_feed(make_feed("3", entries));
  auto tile = make_tile<PromoIcon>("Icon");
  // Nothing will become visible here, so the test runs a frame to let the fetch begin and then
  // waits for the network, not for the tile.
  world.frame();
  ASSERT_TRUE(settle());
  // The rotation moves before the entries are looked at, so a feed without a match still uses up a
  // place.
  EXPECT_EQ(rotation().PromoIcon, 1.0);
  EXPECT_FALSE(tile.visible());
  EXPECT_EQ(tile.presenter->promoText, "");
  EXPECT_EQ(world.log().error_count(), 0u) << "no pick is not an error";
}

TEST_F(PromoFeedTest, TwoEntriesWithThePickedPlaceAreBothTaken) {
  auto entries = places(2);
  entries[1].id = "1";
  serve_feed(make_feed("3", entries));
  auto tile = make_tile<PromoIcon>("Icon");
  world.frame();
  ASSERT_TRUE(settle());
  // The two log lines stand next to each other in document order, so the second entry is taken
  // straight after the first.
  EXPECT_EQ(world.log().find("starting thumb setting : " + entries[0].thumb) + 1,
            world.log().find("starting thumb setting : " + entries[1].thumb));
  EXPECT_EQ(server.hits("/p1.png"), 1);
  EXPECT_EQ(server.hits("/p2.png"), 1);
  // Each entry taken overwrites the text and link of the one before, so the last one stays.
  EXPECT_EQ(tile.presenter->promoText, "Game 2");
  EXPECT_EQ(tile.presenter->link, entries[1].link);
  EXPECT_EQ(tile.text->text, "Game 2") << "the title is read when a picture arrives";
}

TEST_F(PromoFeedTest, IdsConvertAsSixteenBitNumbers) {
  auto entries = places(2);
  entries[0].id = " +1 ";
  entries[1].id = "0002";
  std::string feed = make_feed(std::nullopt, entries);
  // The 7 is the length of "<games>": the opening tag is written back with a count behind it. That
  // count is read as 2, so the third tile returns to place 1; with the default 3 it would pick a
  // place that has no entry.
  feed.replace(feed.find("<games>"), 7, "<games><count id='\t2\n'/>");
  serve_feed(feed);
  EXPECT_EQ(next_icon_title("A"), "Game 1");
  EXPECT_EQ(next_icon_title("B"), "Game 2");
  EXPECT_EQ(next_icon_title("C"), "Game 1");
}

// One bad answer and a part of the log line it must produce. The name becomes the suffix of the
// test's name, so it may hold only letters, digits and underscores.
struct HttpFailureCase {
  const char* name;
  LoopbackServer::Reply reply;
  const char* contains;
};

class PromoFeedFailureTest : public PromoFeedTest, public ::testing::WithParamInterface<HttpFailureCase> {};

TEST_P(PromoFeedFailureTest, DownloadErrorIsLoggedAndLeavesTheRotationAlone) {
  server.set(kFeedPath, GetParam().reply);
  auto tile = make_tile<PromoIcon>("Icon");
  // A failed download shows nothing on the tile, so the wait looks for a log entry that begins
  // with the prefix.
  ASSERT_TRUE(pump(
      [&] {
        for (const auto& e : world.log().entries()) {
          if (e.text.rfind("ICON ERROR: ", 0) == 0) return true;
        }
        return false;
      },
      15));
  std::string line;
  for (const auto& e : world.log().entries()) {
    if (e.text.rfind("ICON ERROR: ", 0) == 0) line = e.text;
  }
  EXPECT_NE(line.find(GetParam().contains), std::string::npos) << line;
  // No feed was processed, so neither the rotation nor the default length of 3 has moved.
  EXPECT_EQ(rotation().PromoIcon, 0.0);
  EXPECT_FALSE(tile.visible());
  EXPECT_EQ(tile.presenter->countAds, 3);
}

LoopbackServer::Reply reply_of(int status, std::string body, std::string location = {}) {
  LoopbackServer::Reply r;
  r.status = status;
  r.body = std::move(body);
  r.location = std::move(location);
  return r;
}

// Elements nested n deep. Within <games> a call with 70 reaches 71 levels, more than the 64 that
// the reader accepts.
std::string nested_a(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<a>";
  for (int i = 0; i < n; ++i) s += "</a>";
  return s;
}

LoopbackServer::Reply stalling() {
  LoopbackServer::Reply r;
  r.stall = true;
  return r;
}

// The 404 carries a well-formed body, so the status alone must refuse it. The oversized body is
// 1048577 bytes, one over the limit. Redirect and stall fix only the prefix, since the rest of
// their message is left open here.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromoFeedFailureTest,
    ::testing::Values(HttpFailureCase{"not_found", reply_of(404, "<games/>"), "ICON ERROR: HTTP 404"},
                      HttpFailureCase{"redirect_to_file", reply_of(302, "", "file:///etc/passwd"), "ICON ERROR: "},
                      HttpFailureCase{"oversized", reply_of(200, std::string((1 << 20) + 1, ' ')),
                                      "ICON ERROR: body larger than 1048576 bytes"},
                      HttpFailureCase{"stalling", stalling(), "ICON ERROR: "},
                      HttpFailureCase{"not_xml", reply_of(200, "<games><game id='1'>"), "ICON ERROR: feed"},
                      HttpFailureCase{"too_deep", reply_of(200, "<games>" + nested_a(70) + "</games>"),
                                      "deeper than 64"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PromoFeedTest, NotFoundLogsExactlyThePrefixAndTheStatus) {
  server.set(kFeedPath, reply_of(404, "gone"));
  auto icon = make_tile<PromoIcon>("Icon");
  auto banner = make_tile<PromoBanner>("Banner");
  world.frame();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(icon.visible());
  EXPECT_FALSE(banner.visible());
  EXPECT_TRUE(world.log().contains("ICON ERROR: HTTP 404"));
  EXPECT_TRUE(world.log().contains("Mivra icon ERROR: HTTP 404"));
  // Each presenter logs one line under its own class's prefix, and neither logs a picture start.
  EXPECT_EQ(world.log().size(), 2u) << "only the error lines";
  EXPECT_EQ(rotation().PromoIcon, 0.0);
  // Once the feed is back, the first processed feed still picks place 1.
  serve_feed(make_feed("3", places(3)));
  EXPECT_EQ(next_icon_title("Later"), "Game 1");
}

TEST_F(PromoFeedTest, BadIdAfterThePickedEntryStopsAfterItsPictureStarted) {
  auto entries = places(2);
  entries[1].id = "two";
  serve_feed(make_feed("3", entries));
  // Ids are converted one at a time as the entries are walked. The first entry is already taken
  // when "two" fails, and the error ends the walk without undoing that pick or its picture.
  auto tile = make_tile<PromoIcon>("Icon");
  ASSERT_TRUE(pump([&] { return tile.visible(); }));
  EXPECT_EQ(tile.text->text, "Game 1");
  EXPECT_TRUE(world.log().contains("ICON ERROR: game id is not a 16-bit number: \"two\""));
  EXPECT_EQ(rotation().PromoIcon, 1.0);
}

TEST_F(PromoFeedTest, FailuresPartWayKeepWhatWasDone) {
  // The expected values show the step reached. A bad count fails before the rotation moves, so the
  // pick stays 0, while the earlier count of 2 is kept. A bad game fails after the move, so the
  // pick is 1. The entry without a thumbURL fails later still, when its text is already stored.
  struct Case {
    const char* name;
    std::string feed;
    std::int32_t count_after;
    double pick_after;
    const char* text_after;
    const char* error;
  } cases[] = {
      {"bad count id stops before the rotation moves", "<games><count id='2'/><count id='70000'/></games>", 2, 0, "",
       "ICON ERROR: count id is not a 16-bit number: \"70000\""},
      {"count without id", "<games><count/></games>", 3, 0, "", "ICON ERROR: count without an id"},
      {"game without id", "<games><game><promoText>x</promoText></game></games>", 3, 1, "",
       "ICON ERROR: game without an id"},
      {"picked entry without thumbURL keeps its text",
       "<games><game id='1'><promoText>Half</promoText><Link>https://x/</Link></game></games>", 3, 1, "Half",
       "ICON ERROR: game 1 has no thumbURL"},
      // Text from the feed cannot start a log line of its own, nor reach a terminal as a control.
      {"game id with a line break", "<games><game id='1&#10;ICON ERROR: forged'/></games>", 3, 1, "",
       "ICON ERROR: game id is not a 16-bit number: \"1\\x0aICON ERROR: forged\""},
      {"count id with a line break", "<games><count id='2&#13;x'/></games>", 3, 0, "",
       "ICON ERROR: count id is not a 16-bit number: \"2\\x0dx\""},
      {"attribute name with a control character", "<games><g \x1b='1' \x1b='2'/></games>", 3, 0, "",
       "ICON ERROR: feed is not readable XML: attribute \\x1b given twice at offset 7"},
  };
  for (const auto& c : cases) {
    World other(settings_for(server));
    serve_feed(c.feed);
    auto& o = other->create_object("Icon");
    o.add_component<CanvasGroup>();
    auto& icon = o.add_component<PromoIcon>();
    other.frame();
    ASSERT_TRUE(pump_until(other, [&] { return other->service<HttpClient>().in_flight() == 0; })) << c.name;
    EXPECT_EQ(icon.countAds, c.count_after) << c.name;
    EXPECT_EQ(other->service<PromoRotation>().PromoIcon, c.pick_after) << c.name;
    EXPECT_EQ(icon.promoText, c.text_after) << c.name;
    EXPECT_TRUE(other.log().contains(c.error)) << c.name;
    // The escaped message holds these words in its middle and is itself expected above, so
    // contains() has to compare whole entries. This line would fail only if the line break had
    // split off an entry of its own.
    EXPECT_FALSE(other.log().contains("ICON ERROR: forged")) << c.name;
  }
}

TEST_F(PromoFeedTest, NamesMatchExactlyAndOnlyTheFirstChildOfANameIsRead) {
  const std::string thumb = server.url("/p.png");
  server.set_body("/p.png", png_of(7), "image/png");
  // Each feed here is readable XML, so the rotation moves to 1 even where no node is recognised,
  // and the count stays at 3. With a missing Link the text is already set but no picture starts,
  // so the link is needed before the download.
  struct Case {
    const char* name;
    std::string feed;
    double pick_after;
    const char* text_after;
    const char* error;  // nullptr: nothing may be logged but the thumb line, if any
    bool thumb_started;
  } cases[] = {
      {"a document element of another name yields no nodes, yet the feed is processed",
       "<feed><count id='1'/><game id='1'><promoText>A</promoText><thumbURL>" + thumb +
           "</thumbURL><Link>https://x/</Link></game></feed>",
       1, "", nullptr, false},
      {"Count and Game are other elements",
       "<games><Count id='9'/><Game id='1'><promoText>A</promoText><thumbURL>" + thumb +
           "</thumbURL><Link>https://x/</Link></Game></games>",
       1, "", nullptr, false},
      {"an ID attribute is not an id", "<games><game ID='1'/></games>", 1, "", "ICON ERROR: game without an id", false},
      {"a link element is not Link",
       "<games><game id='1'><promoText>A</promoText><thumbURL>" + thumb +
           "</thumbURL><link>https://x/</link></game></games>",
       1, "A", "ICON ERROR: game 1 has no Link", false},
      {"the first promoText of two",
       "<games><game id='1'><promoText>First</promoText><promoText>Second</promoText><thumbURL>" + thumb +
           "</thumbURL><Link>https://x/</Link></game></games>",
       1, "First", nullptr, true},
      {"markup inside the text is removed and CDATA kept",
       "<games><game id='1'><promoText>Big <b>&amp;</b> <![CDATA[Fast]]><!-- not this --></promoText><thumbURL>" +
           thumb + "</thumbURL><Link>https://x/</Link></game></games>",
       1, "Big & Fast", nullptr, true},
  };
  for (const auto& c : cases) {
    World other(settings_for(server));
    serve_feed(c.feed);
    auto& o = other->create_object("Icon");
    o.add_component<CanvasGroup>();
    auto& icon = o.add_component<PromoIcon>();
    other.frame();
    ASSERT_TRUE(pump_until(other, [&] { return other->service<HttpClient>().in_flight() == 0; })) << c.name;
    EXPECT_EQ(other->service<PromoRotation>().PromoIcon, c.pick_after) << c.name;
    EXPECT_EQ(icon.countAds, 3) << c.name;
    EXPECT_EQ(icon.promoText, c.text_after) << c.name;
    EXPECT_EQ(other.log().contains("starting thumb setting : " + thumb), c.thumb_started) << c.name;
    if (c.error != nullptr) {
      EXPECT_TRUE(other.log().contains(c.error)) << c.name;
    } else {
      // The exact size catches extra lines: a picture start accounts for one entry, and without it
      // the log must be empty.
      EXPECT_EQ(other.log().size(), c.thumb_started ? 1u : 0u) << c.name;
    }
  }
}

TEST_F(PromoFeedTest, InnerTextIsUsedUntrimmed) {
  serve_feed("<games><count id='1'/><game id='1'><promoText>\n  Big &amp; Fast\n</promoText><thumbURL>" +
             server.url("/p.png") + "</thumbURL><Link>https://example.org/a?b=1&amp;c=2</Link></game></games>");
  server.set_body("/p.png", png_of(7), "image/png");
  auto tile = make_tile<PromoIcon>("Icon");
  ASSERT_TRUE(pump([&] { return tile.visible(); }));
  // Line breaks and indentation around the text are kept as the feed has them; only the entity is
  // decoded.
  EXPECT_EQ(tile.text->text, "\n  Big & Fast\n");
  EXPECT_EQ(tile.presenter->link, "https://example.org/a?b=1&c=2");
}

// A presenter that keeps its picks to itself, fed texts directly; a chosen entry may read a feed
// of its own while the one that chose it is still being processed.
class ReadingPresenter : public PromoFeed {
 public:
  double pick = 0;
  std::vector<std::string> chosen;
  std::string feed_while_chosen;  // read from inside the next choice, once
  // Returned by reference, so the base class moves this member on directly and the rotation shared
  // by a presenter class is not involved.
  double& pickGame() override { return pick; }

 protected:
  bool prepare() override { return true; }
  void entry_chosen() override {
    // The entry's text must already be stored when this is called, as the list of choices is built
    // from it.
    chosen.push_back(promoText);
    if (!feed_while_chosen.empty()) {
      // The member is emptied before the inner read, so a choice made during that read could not
      // start the same feed again.
      const std::string feed = std::exchange(feed_while_chosen, {});
      // The tests supply only inner feeds that are refused, hence false.
      EXPECT_FALSE(read_feed(feed));
    }
  }
  std::string_view error_prefix() const override { return "READ ERROR: "; }
  std::string_view own_entry_text() const override { return "own entry"; }
};

// Counts entries by their beginning, for messages whose ending differs from one refused feed to
// the next.
std::size_t lines_starting(const Log& log, std::string_view start) {
  return static_cast<std::size_t>(std::count_if(log.entries().begin(), log.entries().end(),
                                                [&](const LogEntry& e) { return e.text.rfind(start, 0) == 0; }));
}

// One document is kept for every feed a presenter reads: a refused feed after a read one keeps
// nothing of it and changes nothing; the next feed reads on from where the rotation stood.
TEST_F(PromoFeedTest, FeedsAreReadInTurnIntoTheDocumentThePresenterKeeps) {
  auto& presenter = world->create_object("Reader").add_component<ReadingPresenter>();
  const auto entries = places(3);
  EXPECT_TRUE(presenter.read_feed(make_feed("3", entries)));
  EXPECT_EQ(presenter.chosen, std::vector<std::string>{"Game 1"});

  const std::size_t errors = lines_starting(world.log(), "READ ERROR: feed is not readable XML: ");
  // Three ways to be unreadable: cut off part way, a root left open, and an attribute given twice.
  // Each must add exactly one error line.
  for (const std::string& refused : {make_feed("3", entries).substr(0, 120), std::string("<games><game id='2'/>"),
                                     std::string("<games a='1' a='2'/>")}) {
    EXPECT_FALSE(presenter.read_feed(refused)) << refused;
  }
  EXPECT_EQ(lines_starting(world.log(), "READ ERROR: feed is not readable XML: "), errors + 3);
  EXPECT_EQ(presenter.pick, 1.0) << "a refused feed does not turn the rotation";
  EXPECT_EQ(presenter.promoText, "Game 1");

  EXPECT_TRUE(presenter.read_feed(make_feed("3", places(2))));
  // The pick went from 1 to 2, as if the three refused feeds had not been read. The list still
  // holds the first choice because it is not cleared in between.
  EXPECT_EQ(presenter.chosen, (std::vector<std::string>{"Game 1", "Game 2"}));
  EXPECT_EQ(presenter.link, entries[1].link);
}

// A feed read while another is being processed (here from a chosen entry's handler) leaves the
// entries still to be looked at in the first one valid and in place.
TEST_F(PromoFeedTest, AFeedReadWhileAnotherIsProcessedLeavesItsEntriesAlone) {
  auto& presenter = world->create_object("Reader").add_component<ReadingPresenter>();
  auto entries = places(3);
  // All three entries now carry place 1, so the first choice starts the inner read while two
  // matching entries are still waiting.
  entries[1].id = "1";
  entries[2].id = "1";
  // The first inner feed is well-formed, is padded with 2000 spaces and fails at its count; the
  // second is not readable at all. Both fail before the rotation moves, so the pick stays 1 and
  // the waiting outer entries still match.
  for (const std::string& nested :
       {std::string("<games><count id='many'/>") + std::string(2000, ' ') + "</games>", std::string("<games>")}) {
    // Back to 0, so the outer feed picks place 1 in the second round too; otherwise it would pick
    // 2 and match nothing.
    presenter.pick = 0;
    presenter.chosen.clear();
    presenter.feed_while_chosen = nested;
    EXPECT_TRUE(presenter.read_feed(make_feed("3", entries)));
    EXPECT_EQ(presenter.chosen, (std::vector<std::string>{"Game 1", "Game 2", "Game 3"})) << nested;
    EXPECT_EQ(presenter.promoText, "Game 3");
    EXPECT_EQ(presenter.link, entries[2].link);
  }
  // Only the first of the two inner feeds has this count, and it is read once, so one line is
  // expected over both rounds.
  EXPECT_EQ(world.log().count("READ ERROR: count id is not a 16-bit number: \"many\""), 1u);
}

}  // namespace
}  // namespace pitlane::testing
