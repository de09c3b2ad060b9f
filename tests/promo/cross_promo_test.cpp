#include "promo/cross_promo.h"

#include <gtest/gtest.h>

#include "platform/ui/rect_transform.h"
#include "promo_test_support.h"

namespace pitlane::testing {
namespace {

class CrossPromoTest : public PromoTest {
 protected:
  // Waits until the presenter's picture download has been handed over.
  bool picture_ready(const Full& f) {
    // www is empty until a picked entry starts its picture download, so it is tested before
    // is_done(). A failed download is done as well, so true does not mean that a picture arrived.
    return pump([&] { return f.presenter->www && f.presenter->www->is_done(); });
  }
};

TEST_F(CrossPromoTest, PreparesHiddenAndShowsOnlyWhenAsked) {
  serve_feed(make_feed("3", places(3)));
  Full f = make_full();
  world.frame();
  EXPECT_TRUE(f.hidden()) << "hidden at once, within the frame the fetch starts";
  ASSERT_TRUE(picture_ready(f));
  EXPECT_TRUE(f.presenter->network);
  EXPECT_EQ(f.title->text, "Game 1") << "the title is set when the picture download starts";
  world.run_frames(10);
  EXPECT_TRUE(f.hidden()) << "it never shows itself";
  // The picture has arrived by now, yet the target has no texture: showMivraAds() assigns it, not
  // the end of the download.
  EXPECT_EQ(f.picture->texture, nullptr);

  f.presenter->showMivraAds();
  EXPECT_TRUE(f.visible());
  ASSERT_TRUE(f.picture->texture);
  EXPECT_EQ(f.picture->texture->rgba.at(0), 10);
  EXPECT_FALSE(world.log().contains("no ads available"));
}

TEST_F(CrossPromoTest, ShowBeforeAnyFeedDoesNothingAndLogsNothing) {
  LoopbackServer::Reply held;
  // A gated reply is held back until open_gate(), which keeps the feed in the state of being
  // requested but not arrived for as long as the test needs.
  held.gated = true;
  held.body = make_feed("3", places(3));
  server.set(kFeedPath, held);
  Full f = make_full();
  f.presenter->showMivraAds();  // before start
  world.frame();
  f.presenter->showMivraAds();  // feed requested, not arrived
  EXPECT_TRUE(f.hidden());
  EXPECT_EQ(world.log().size(), 0u);
  server.open_gate(kFeedPath);
  ASSERT_TRUE(picture_ready(f));
}

TEST_F(CrossPromoTest, ShowWhileThePictureDownloadsSaysSo) {
  auto entries = places(1);
  LoopbackServer::Reply held;
  held.gated = true;
  held.body = png_of(50);
  held.content_type = "image/png";
  server.set("/p1.png", held);
  serve_feed(make_feed("1", entries));
  Full f = make_full();
  ASSERT_TRUE(pump([&] { return server.waiting("/p1.png") == 1; }));
  ASSERT_TRUE(f.presenter->network);
  // With the feed read and the picture still pending, the call logs a line and stays hidden.
  // Before the feed has arrived it stays silent, as the test above shows.
  f.presenter->showMivraAds();
  EXPECT_TRUE(world.log().contains("no ads available"));
  EXPECT_TRUE(f.hidden());
  server.open_gate("/p1.png");
  ASSERT_TRUE(picture_ready(f));
  f.presenter->showMivraAds();
  EXPECT_TRUE(f.visible());
  EXPECT_EQ(f.picture->texture->rgba.at(0), 50);
}

TEST_F(CrossPromoTest, FeedWithoutThePickedPlaceIsReceivedButHasNothingToShow) {
  auto entries = places(2);
  // The first fetch picks place 1. Renumbering the first entry leaves none with that id, so no
  // download starts and www stays empty, while network still turns true.
  entries[0].id = "2";
  serve_feed(make_feed("3", entries));
  Full f = make_full();
  world.frame();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(f.presenter->network);
  EXPECT_FALSE(f.presenter->www);
  f.presenter->showMivraAds();
  EXPECT_EQ(world.log().count("no ads available"), 1u);
  EXPECT_TRUE(f.hidden());
}

TEST_F(CrossPromoTest, FeedUnderAnotherDocumentElementIsReceivedWithNothingChosen) {
  std::string renamed = make_feed("3", places(3));
  renamed.replace(renamed.find("<games>"), 7, "<promos>");
  renamed.replace(renamed.find("</games>"), 8, "</promos>");
  serve_feed(renamed);
  Full f = make_full();
  world.frame();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(f.presenter->network);
  EXPECT_EQ(rotation().CrossPromo, 1.0) << "the rotation moves although no node was selected";
  EXPECT_FALSE(f.presenter->www);
  EXPECT_EQ(world.log().size(), 0u);

  // After a readable feed, a renamed one leaves the prepared entry alone.
  serve_feed(make_feed("3", places(3)));
  // The renamed feed has already used up pick 1, so this readable one yields Game 2. The renamed
  // feed after it moves the counter to 3 but leaves title and picture of Game 2 ready to be shown.
  f.presenter->requestMivraAds();
  ASSERT_TRUE(pump([&] { return f.presenter->www && f.presenter->www->is_done(); }));
  EXPECT_EQ(f.title->text, "Game 2");
  serve_feed(renamed);
  f.presenter->requestMivraAds();
  world.frame();
  ASSERT_TRUE(settle());
  EXPECT_EQ(rotation().CrossPromo, 3.0);
  EXPECT_EQ(f.title->text, "Game 2");
  EXPECT_EQ(world.log().size(), 0u);
  f.presenter->showMivraAds();
  EXPECT_TRUE(f.visible());
  EXPECT_EQ(f.picture->texture->rgba.at(0), 20);
}

TEST_F(CrossPromoTest, PictureErrorStillShowsAPlaceholder) {
  auto entries = places(1);
  server.set("/p1.png", answer(404, "gone"));
  serve_feed(make_feed("1", entries));
  Full f = make_full();
  ASSERT_TRUE(picture_ready(f));
  EXPECT_FALSE(f.presenter->www->error().empty());
  f.presenter->showMivraAds();
  EXPECT_TRUE(f.visible());
  ASSERT_TRUE(f.picture->texture);
  EXPECT_EQ(f.picture->texture->name, "placeholder");
  // Said once, when the download ended, as a warning with the class's prefix.
  const std::string line = "Mivra Interstitial ERROR: picture " + entries[0].thumb + ": HTTP 404";
  EXPECT_EQ(world.log().count(line), 1u);
  const std::size_t at = world.log().find(line);
  // Stops the test here if the line is absent, since the pointer for the entry is dereferenced
  // next.
  ASSERT_NE(at, Log::npos);
  EXPECT_EQ(world.log().line(at)->level, LogLevel::Warning);
  f.presenter->showMivraAds();
  EXPECT_EQ(world.log().count(line), 1u) << "showing again says nothing more";
}

TEST_F(CrossPromoTest, PictureIsKeptAtTwiceTheSizeItIsShownAndOversizedOnesAreRefused) {
  // The target is 420 wide and high, so a kept side may be at most 840. Each side is cut on its
  // own: 1000 x 2000 becomes 840 x 840, not 420 x 840. A picture of 300 x 200 is below that and is
  // not enlarged. The last one is a single pixel over kMaxPictureSide, which gives the placeholder
  // and a warning instead of a shrunk picture.
  struct Case {
    const char* name;
    int width, height;
    int kept_w, kept_h;  // 0: the placeholder
    const char* warning;
  } cases[] = {
      {"shrunk to twice the 420 x 420 rect", 1000, 2000, 840, 840, nullptr},
      {"small enough as it is", 300, 200, 300, 200, nullptr},
      {"taller than the limit", 2, kMaxPictureSide + 1, 0, 0,
       "PNG of 2 x 2049 pixels is over the limit of 2048 x 2048"},
  };
  for (const auto& c : cases) {
    // A world for each case keeps log and rotation apart: a warning from one case cannot satisfy
    // or spoil the checks of the next, and the first fetch picks place 1 each time.
    World other(settings_for(server));
    Picture p;
    p.width = c.width;
    p.height = c.height;
    // Four bytes per pixel, all of them 90, so blending neighbours while shrinking still gives 90
    // and the first byte can be compared at either size.
    p.rgba.assign(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4, 90);
    server.set_body("/big.png", encode_png(p), "image/png");
    serve_feed(make_feed("1", {{"1", "Big", server.url("/big.png"), "https://x/"}}));
    GameObject& root = other->create_object("canvas");
    root.add_component<Canvas>();
    GameObject& o = other->create_object("CrossPromo", &root.transform());
    o.add_component<CanvasGroup>();
    auto& promo = o.add_component<CrossPromo>();
    promo.txtTitle = other->create_object("title", &o.transform()).add_component<Text>();
    GameObject& picture = other->create_object("_promo512", &o.transform());
    picture.add_component<RectTransform>().size = {420, 420};
    promo.imgPromo512 = picture.add_component<RawImage>();
    ASSERT_TRUE(pump_until(other, [&] {
      return other->service<HttpClient>().in_flight() == 0 && promo.www && promo.www->is_done();
    })) << c.name;
    other.frame();
    promo.showMivraAds();
    const Texture& shown = promo.imgPromo512->texture;
    ASSERT_TRUE(shown) << c.name;
    if (c.kept_w == 0) {
      EXPECT_EQ(shown->name, "placeholder") << c.name;
      EXPECT_TRUE(
          other.log().contains("Mivra Interstitial ERROR: picture " + server.url("/big.png") + ": " + c.warning))
          << c.name;
    } else {
      EXPECT_EQ(shown->width, c.kept_w) << c.name;
      EXPECT_EQ(shown->height, c.kept_h) << c.name;
      EXPECT_EQ(shown->rgba.at(0), 90) << c.name;
      EXPECT_EQ(other.log().size(), 0u) << c.name;
      EXPECT_EQ(promo.www->body(), "") << c.name << ": only the picture is kept";
    }
  }
}

TEST_F(CrossPromoTest, SortingOrderClimbsWithEveryFetch) {
  auto entries = places(3);
  // With the app's own link on the second entry, the presenter passes over it and fetches again.
  // The log line counted below marks each time that happens.
  entries[1].link = kOwnLink;
  serve_feed(make_feed("3", entries));
  world->create_object("Menu canvas").add_component<Canvas>().sorting_order = 5;
  world->create_object("Popup canvas").add_component<Canvas>().sorting_order = 9;
  GameObject& hidden = world->create_object("Inactive canvas");
  hidden.add_component<Canvas>().sorting_order = 100;
  hidden.set_active(false);
  Full f = make_full();
  world.frame();
  // 5 -> 6, 9 -> 10, then its own canvas (10 >= 10) -> 11: above every canvas on an active object.
  EXPECT_EQ(f.canvas->sorting_order, 11);
  ASSERT_TRUE(settle());

  int last = f.canvas->sorting_order;
  for (int i = 0; i < 4; ++i) {
    const std::size_t matched = world.log().count("name matched intersitial");
    f.presenter->requestMivraAds();
    // The canvas is raised inside the call, before a frame has run. Storing the order in last
    // right away lets the check after settle() see just the raise made by a repeated fetch.
    EXPECT_GE(f.canvas->sorting_order, last + 1);
    last = f.canvas->sorting_order;
    world.frame();
    ASSERT_TRUE(settle());
    // A fetch that met the own entry fetched again, and that fetch raised the canvas too.
    if (world.log().count("name matched intersitial") > matched) {
      EXPECT_GE(f.canvas->sorting_order, last + 1);
    }
    last = f.canvas->sorting_order;
  }
  // Picks 1, 2 (own) 3, 1, 2 (own) 3, 1.
  EXPECT_EQ(world.log().count("name matched intersitial"), 2u);
  // 11 after the first fetch, one more for each of the four requests and one for each of the two
  // fetches repeated because of the own entry: at least 17.
  EXPECT_GE(f.canvas->sorting_order, 11 + 4 + 2);
}

TEST_F(CrossPromoTest, RequestWhileShownHidesAtOnceAndPreparesTheNextEntry) {
  serve_feed(make_feed("3", places(3)));
  Full f = make_full();
  ASSERT_TRUE(picture_ready(f));
  f.presenter->showMivraAds();
  ASSERT_TRUE(f.visible());
  f.presenter->requestMivraAds();
  EXPECT_TRUE(f.hidden());
  ASSERT_TRUE(pump([&] { return f.title->text == "Game 2"; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(f.picture->texture->rgba.at(0), 10) << "the picture on screen changes only at the next show";
  f.presenter->showMivraAds();
  EXPECT_EQ(f.picture->texture->rgba.at(0), 20);
}

TEST_F(CrossPromoTest, TwoRequestsAtOnceEachAdvanceTheRotation) {
  serve_feed(make_feed("3", places(3)));
  Full f = make_full();
  ASSERT_TRUE(picture_ready(f));
  // The first fetch has already asked for the feed, so later hits are counted from here.
  const int hits = server.hits(kFeedPath);
  f.presenter->requestMivraAds();
  f.presenter->requestMivraAds();
  world.frame();
  ASSERT_TRUE(settle());
  EXPECT_EQ(server.hits(kFeedPath), hits + 2);
  // Both requests get their own answer and neither is merged into the other: the counter goes from
  // 1 to 2 and then 3.
  EXPECT_EQ(rotation().CrossPromo, 3.0);
  EXPECT_EQ(f.title->text, "Game 3") << "the values set last win";
  EXPECT_EQ(f.presenter->link, "https://play.google.com/store/apps/details?id=com.other.game3");
}

TEST_F(CrossPromoTest, GoOpensTheLinkThenFetchesTheNextEntryHidden) {
  auto entries = places(3);
  serve_feed(make_feed("3", entries));
  Full f = make_full();
  ASSERT_TRUE(picture_ready(f));
  f.presenter->showMivraAds();
  f.presenter->goPromoGame();
  EXPECT_EQ(world->app().opened_urls(), std::vector<std::string>{entries[0].link});
  EXPECT_TRUE(f.hidden());
  // Waits on link, which changes as soon as the next entry is picked; its picture may still be
  // downloading.
  ASSERT_TRUE(pump([&] { return f.presenter->link == entries[1].link; }));

  // The promotion is hidden at this point. Closing it fetches all the same, so link moves from the
  // second entry to the third.
  f.presenter->closePromoGame();
  EXPECT_TRUE(f.hidden());
  ASSERT_TRUE(pump([&] { return f.presenter->link == entries[2].link; }));
  EXPECT_EQ(world->app().opened_urls().size(), 1u) << "close opens nothing";
}

TEST_F(CrossPromoTest, LinksThatAreNotWebAddressesAreNeverOpened) {
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "intent://x#Intent;end"}) {
    World other(settings_for(server));
    auto entries = places(1);
    entries[0].link = bad;
    serve_feed(make_feed("1", entries));
    GameObject& root = other->create_object("canvas");
    auto& canvas = root.add_component<Canvas>();
    GameObject& o = other->create_object("CrossPromo", &root.transform());
    o.add_component<CanvasGroup>();
    auto& promo = o.add_component<CrossPromo>();
    promo.txtTitle = other->create_object("title").add_component<Text>();
    promo.imgPromo512 = other->create_object("picture").add_component<RawImage>();
    // A finished picture shows that the feed has been read and an entry picked, so goPromoGame()
    // below has the bad link to work on.
    ASSERT_TRUE(pump_until(other, [&] { return promo.www && promo.www->is_done(); }));
    promo.showMivraAds();
    promo.goPromoGame();
    EXPECT_TRUE(other->app().opened_urls().empty()) << bad;
    EXPECT_TRUE(other.log().contains(std::string("open url refused: ") + bad)) << bad;
    EXPECT_FALSE(canvas.enabled()) << "hidden and fetching again all the same";
  }
}

TEST_F(CrossPromoTest, NamedTargetsAreFoundWhenTheFieldsAreUnset) {
  serve_feed(make_feed("3", places(3)));
  Full f = make_full();
  // The fields are empty until the first frame, in which the presenter finds its targets by object
  // name and its canvas on the parent.
  EXPECT_FALSE(f.presenter->txtTitle);
  world.frame();
  EXPECT_EQ(f.presenter->txtTitle.get(), f.title);
  EXPECT_EQ(f.presenter->imgPromo512.get(), f.picture);
  EXPECT_EQ(f.presenter->thisCanv.get(), f.canvas);
  ASSERT_TRUE(settle());
}

TEST_F(CrossPromoTest, MissingSetUpStopsBeforeHidingOrFetching) {
  serve_feed(make_feed("3", places(3)));
  struct Case {
    const char* name;
    bool parent_canvas;
    bool title;
    bool picture;
    const char* error;
  } cases[] = {
      {"no parent canvas", false, true, true, "Mivra Interstitial ERROR: no canvas on the parent object of CrossPromo"},
      {"no title", true, false, true, "Mivra Interstitial ERROR: no title text"},
      {"no picture", true, true, false, "Mivra Interstitial ERROR: no picture target"},
  };
  for (const auto& c : cases) {
    World other(settings_for(server));
    const int hits = server.hits(kFeedPath);
    GameObject& root = other->create_object("root");
    Canvas* canvas = c.parent_canvas ? &root.add_component<Canvas>() : nullptr;
    GameObject& o = other->create_object("CrossPromo", &root.transform());
    auto& group = o.add_component<CanvasGroup>();
    // 0.5 stands for neither hidden nor shown, so a presenter that hid itself before noticing the
    // missing part would change it.
    group.alpha = 0.5f;
    o.add_component<CrossPromo>();
    if (c.title) other->create_object("_t8t_title").add_component<Text>();
    if (c.picture) other->create_object("_promo512").add_component<RawImage>();
    // 20 frames leave time for a fetch that must not happen; the hit count below would then have
    // grown.
    other.run_frames(20);
    // The second half also accepts a line that starts with the message and goes on with more
    // detail.
    EXPECT_TRUE(other.log().contains(c.error) ||
                std::any_of(other.log().entries().begin(), other.log().entries().end(),
                            [&](const LogEntry& e) { return e.text.rfind(c.error, 0) == 0; }))
        << c.name;
    EXPECT_EQ(group.alpha, 0.5f) << c.name;
    if (canvas != nullptr) {
      EXPECT_TRUE(canvas->enabled()) << c.name;
    }
    EXPECT_EQ(server.hits(kFeedPath), hits) << c.name;
  }
}

TEST_F(CrossPromoTest, FeedErrorKeepsWhatEarlierFetchesLeft) {
  serve_feed(make_feed("3", places(3)));
  Full f = make_full();
  ASSERT_TRUE(picture_ready(f));
  // The error reply brings no feed, so the counter stays at 1 and the title at Game 1: a failed
  // fetch uses up no pick. network keeps the true it got from the earlier feed.
  server.set(kFeedPath, answer(500, "down"));
  f.presenter->requestMivraAds();
  ASSERT_TRUE(pump([&] { return world.log().contains("Mivra Interstitial ERROR: HTTP 500"); }));
  EXPECT_TRUE(f.presenter->network);
  EXPECT_EQ(f.title->text, "Game 1");
  EXPECT_EQ(rotation().CrossPromo, 1.0);
  f.presenter->showMivraAds();
  EXPECT_TRUE(f.visible()) << "the entry prepared last can still be shown";
}

TEST_F(CrossPromoTest, UnreadableFeedIsNotMarkedReceived) {
  // The count is readable and the id is not. The counter moves before the ids are read, so this
  // fetch uses up a pick, yet network stays false because the feed could not be read to its end.
  serve_feed("<games><count id='3'/><game id='x'/></games>");
  Full f = make_full();
  ASSERT_TRUE(
      pump([&] { return world.log().contains("Mivra Interstitial ERROR: game id is not a 16-bit number: \"x\""); }));
  EXPECT_FALSE(f.presenter->network);
  EXPECT_EQ(rotation().CrossPromo, 1.0) << "the counter moved before the bad id was met";
}

TEST_F(CrossPromoTest, DestroyedMidDownloadHasNoEffect) {
  LoopbackServer::Reply held;
  held.gated = true;
  held.body = make_feed("3", places(3));
  server.set(kFeedPath, held);
  Full f = make_full();
  // Waiting until the server holds the request makes sure the transfer is under way when the
  // object is destroyed.
  ASSERT_TRUE(pump([&] { return server.waiting(kFeedPath) == 1; }));
  world->destroy_immediate(*f.object);
  world.run_frames(2);
  EXPECT_EQ(world->service<HttpClient>().in_flight(), 0u) << "the transfer was dropped with its routine";
  server.open_gate(kFeedPath);
  // With the gate open, 30 frames give a late reply time to arrive. A routine that had outlived
  // its object would move the counter, ask for the picture or write to the log.
  world.run_frames(30);
  EXPECT_EQ(rotation().CrossPromo, 0.0);
  EXPECT_EQ(server.hits("/p1.png"), 0);
  EXPECT_EQ(world.log().size(), 0u);
}

}  // namespace
}  // namespace pitlane::testing
