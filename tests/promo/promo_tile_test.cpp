/*
 * Drives the banner and icon presenters from feed to picture against a loopback server, then
 * checks the canvas group, title, picture, log and opened links. Replies and feed go onto the
 * server before a tile is built, because the tile starts its fetch on the next frame. Tests then
 * pump frames until a condition holds; the failure cases wait for the downloads to settle, since a
 * tile that stays hidden gives no visible change to wait for. Gated replies keep a download open
 * so that a test can act in the middle of it.
 */
#include "promo/promo_tile.h"

#include <gtest/gtest.h>

#include "platform/ui/rect_transform.h"
#include "promo_test_support.h"

namespace pitlane::testing {
namespace {

using PromoTileTest = PromoTest;

TEST_F(PromoTileTest, BannerShowsItselfWhenThePictureIsComplete) {
  auto entries = places(1);
  serve_feed(make_feed("1", entries));
  auto banner = make_tile<PromoBanner>("Banner");
  // make_tile() lays the group out at alpha 0. Raised here, because otherwise the check after the
  // first frame would pass even if the presenter hid nothing.
  banner.group->alpha = 1;
  world.frame();
  EXPECT_EQ(banner.group->alpha, 0.0f) << "hidden from the start of the fetch";
  ASSERT_TRUE(pump([&] { return banner.visible(); }));
  EXPECT_EQ(banner.text->text, "Game 1");
  EXPECT_EQ(banner.picture_red(), 10);
  EXPECT_TRUE(world.log().contains("starting thumb setting : " + entries[0].thumb));
}

// Two downloads overlap and finish in reverse order: place 2 shows first, then the held picture of
// place 1 replaces it. The title still reads "Game 2", so it is not remembered per request but
// taken from the latest feed when a picture arrives.
TEST_F(PromoTileTest, TitleIsReadWhenThePictureArrives) {
  auto entries = places(2);
  LoopbackServer::Reply held;
  held.gated = true;
  held.body = png_of(10);
  held.content_type = "image/png";
  // Must follow places(), which has already put an ungated reply on the same path.
  server.set("/p1.png", held);
  serve_feed(make_feed("2", entries));
  auto icon = make_tile<PromoIcon>("Icon");
  // Once the server holds this request, the first feed has been processed and place 1 chosen, so
  // the next fetch is sure to overlap it.
  ASSERT_TRUE(pump([&] { return server.waiting("/p1.png") == 1; }));
  icon.presenter->goPromoGame();  // the next fetch picks place 2, whose picture is not held
  ASSERT_TRUE(pump([&] { return icon.visible(); }));
  EXPECT_EQ(icon.text->text, "Game 2");
  server.open_gate("/p1.png");
  ASSERT_TRUE(pump([&] { return icon.picture_red() == 10; }));
  EXPECT_EQ(icon.text->text, "Game 2") << "promoText of the latest processed feed";
}

struct PictureFailure {
  const char* name;
  LoopbackServer::Reply reply;
};

class PromoTilePictureFailureTest : public PromoTest, public ::testing::WithParamInterface<PictureFailure> {};

TEST_P(PromoTilePictureFailureTest, StaysHiddenUnlessTheDownloadIsComplete) {
  auto entries = places(1);
  server.set("/p1.png", GetParam().reply);
  serve_feed(make_feed("1", entries));
  auto icon = make_tile<PromoIcon>("Icon");
  auto banner = make_tile<PromoBanner>("Banner");
  // Lets both tiles start. Without this frame settle() could find nothing in flight and return
  // before any request was made.
  world.frame();
  ASSERT_TRUE(settle());
  // One request from each tile: they do not share a download, and a failed picture is not asked
  // for again while the test settles.
  EXPECT_EQ(server.hits("/p1.png"), 2);
  EXPECT_FALSE(icon.visible());
  EXPECT_FALSE(banner.visible());
  EXPECT_EQ(icon.image->texture, nullptr);
  // The title is filled in together with the picture, so a failed download leaves it as empty as
  // it was built.
  EXPECT_EQ(icon.text->text, "");
}

// Every reply claims to be image/png, even when its body is not, so no case can be turned down
// merely for its declared type.
LoopbackServer::Reply reply(int status, std::string body, std::string location = {}) {
  LoopbackServer::Reply r;
  r.status = status;
  r.body = std::move(body);
  r.location = std::move(location);
  r.content_type = "image/png";
  return r;
}

// The 404 carries a valid PNG, so only its status can rule it out. The oversized body is (8 << 20)
// + 1 = 8388609 bytes, one more than the limit.
INSTANTIATE_TEST_SUITE_P(Pictures, PromoTilePictureFailureTest,
                         ::testing::Values(PictureFailure{"not_found", reply(404, png_of(10))},
                                           PictureFailure{"redirect_to_file", reply(302, "", "file:///etc/passwd")},
                                           PictureFailure{"oversized", reply(200, std::string((8 << 20) + 1, 'p'))}),
                         [](const auto& p) { return std::string(p.param.name); });

// A picture of w x h whose red channel is its column and green its row (so a shrunk copy is
// easy to tell from the original and from the placeholder).
std::string png_sized(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  // Fills blue and alpha as well as red and green with 255; the loop below overwrites only the
  // first two channels, so the picture stays opaque.
  p.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px =
          &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      // The cast keeps the low eight bits, so in pictures wider than 256 the pattern repeats:
      // column 300 is stored as 44.
      px[0] = static_cast<std::uint8_t>(x);
      px[1] = static_cast<std::uint8_t>(y);
    }
  }
  return encode_png(p);
}

// Every line of `log` that starts with `prefix`.
std::vector<LogEntry> lines_starting(const Log& log, const std::string& prefix) {
  std::vector<LogEntry> out;
  for (const LogEntry& e : log.entries()) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    if (e.text.rfind(prefix, 0) == 0) out.push_back(e);
  }
  return out;
}

struct PictureWarning {
  const char* name;
  LoopbackServer::Reply reply;
  const char* says;  // what follows "<prefix>picture <url>: "
  bool exact;        // false: the network layer's own words follow `says`
  bool shown;        // a complete body is shown (as the placeholder) even when it does not decode
};

class PromoTilePictureWarningTest : public PromoTest, public ::testing::WithParamInterface<PictureWarning> {};

TEST_P(PromoTilePictureWarningTest, IsLoggedOnceAsAWarningWithThePresentersPrefix) {
  const PictureWarning& c = GetParam();
  auto entries = places(1);
  server.set("/p1.png", c.reply);
  serve_feed(make_feed("1", entries));
  auto icon = make_tile<PromoIcon>("Icon");
  auto banner = make_tile<PromoBanner>("Banner");
  world.frame();
  ASSERT_TRUE(settle());
  // The icon logs under the first prefix and the banner under the second, although both contain
  // the word "icon".
  for (const char* prefix : {"ICON ERROR: ", "Mivra icon ERROR: "}) {
    const std::string head = std::string(prefix) + "picture " + entries[0].thumb + ": " + c.says;
    // Collected by the short prefix, not by the whole expected text, so a second warning with
    // another URL or reason would also break the count of one.
    const auto lines = lines_starting(world.log(), std::string(prefix) + "picture ");
    ASSERT_EQ(lines.size(), 1u) << prefix;
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    if (c.exact) {
      EXPECT_EQ(lines[0].text, head);
    } else {
      // For the stalling cases `says` is empty, so this checks the prefix and URL and leaves the
      // reason open.
      EXPECT_EQ(lines[0].text.rfind(head, 0), 0u) << lines[0].text;
    }
  }
  EXPECT_EQ(world.log().error_count(), 0u) << "the network is outside the game: warnings, not errors";
  EXPECT_EQ(icon.visible(), c.shown);
  EXPECT_EQ(banner.visible(), c.shown);
  // The body arrived whole but did not decode: the tile still appears, with a texture named
  // "placeholder" instead of the URL.
  if (c.shown) {
    ASSERT_TRUE(icon.image->texture);
    EXPECT_EQ(icon.image->texture->name, "placeholder");
  }
}

LoopbackServer::Reply stall_in_body(std::string body) {
  LoopbackServer::Reply r = reply(200, std::move(body));
  r.stall_in_body = true;
  return r;
}

std::string half_of(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

// Sends no complete answer, so the wait is ended by the client's own limits, which settings_for()
// sets low.
LoopbackServer::Reply stall() {
  LoopbackServer::Reply r = reply(200, "");
  r.stall = true;
  return r;
}

// cut_off_half_way and truncated_file differ in where they fail. The first never completes as a
// download, so the tile stays hidden; the second is a complete reply holding half a PNG, so only
// decoding fails and the placeholder shows. The widest case is kMaxPictureSide + 1 = 2049 pixels,
// one over the limit on one side only.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PromoTilePictureWarningTest,
    ::testing::Values(
        PictureWarning{"not_found", reply(404, png_of(10)), "HTTP 404", true, false},
        PictureWarning{"redirect_to_file", reply(302, "", "file:///etc/passwd"),
                       "redirect to an unsupported URL (http and https only): file:///etc/passwd", true, false},
        PictureWarning{"oversized", reply(200, std::string((8 << 20) + 1, 'p')), "body larger than 8388608 bytes", true,
                       false},
        PictureWarning{"stalling", stall(), "", false, false},
        PictureWarning{"cut_off_half_way", stall_in_body(png_sized(64, 64)), "", false, false},
        PictureWarning{"truncated_file", reply(200, half_of(png_sized(64, 64))), "damaged or truncated PNG", true,
                       true},
        PictureWarning{"not_a_picture", reply(200, "<html>gone</html>"), "not a PNG or JPEG file", true, true},
        PictureWarning{"wider_than_the_limit", reply(200, png_sized(kMaxPictureSide + 1, 1)),
                       "PNG of 2049 x 1 pixels is over the limit of 2048 x 2048", true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The XML reference &#10; becomes a real newline once the feed is parsed. The log has to write it
// as the four characters \x0a, or the rest of the URL would look like an entry of its own.
TEST_F(PromoTileTest, AFeedUrlWithControlCharactersCannotForgeALogLine) {
  serve_feed("<games><count id='1'/><game id='1'><promoText>x</promoText><thumbURL>" + server.url("/p.png") +
             "&#10;Level Complete Fun</thumbURL><Link>https://x/</Link></game></games>");
  auto icon = make_tile<PromoIcon>("Icon");
  world.frame();
  ASSERT_TRUE(settle());
  const auto lines = lines_starting(world.log(), "ICON ERROR: picture ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("\\x0aLevel Complete Fun"), std::string::npos) << lines[0].text;
  EXPECT_TRUE(world.log().contains("starting thumb setting : " + server.url("/p.png") + "\\x0aLevel Complete Fun"));
  for (const LogEntry& e : world.log().entries()) EXPECT_EQ(e.text.find('\n'), std::string::npos) << e.text;
  EXPECT_FALSE(icon.visible());
}

// A picture is kept at most twice the size its presenter shows it at, each side on its own.
TEST_F(PromoTileTest, PicturesAreShrunkToTwiceTheirShownSizeBeforeTheyAreKept) {
  // Each side is kept at the smaller of its served size and twice its shown size, rounded up. For
  // 300 x 300 shown at 84.2 x 10.5 the doubled sides are 168.4 and 21, giving 169 x 21.
  // Proportions are not preserved: 400 x 100 becomes 168 x 100.
  struct Case {
    const char* name;
    int width, height;       // served
    float shown_w, shown_h;  // the picture's rect on the canvas
    int kept_w, kept_h;
  } cases[] = {
      {"square, larger", 400, 400, 84, 84, 168, 168},
      {"one side larger", 400, 100, 84, 84, 168, 100},
      {"within twice the rect", 150, 60, 84, 84, 150, 60},
      {"fractional rect rounds up", 300, 300, 84.2f, 10.5f, 169, 21},
      {"the largest accepted", kMaxPictureSide, 8, 420, 420, 840, 8},
  };
  for (const auto& c : cases) {
    // A new world for each case starts with an empty log, which the counts at the end of the loop
    // rely on. The server is shared, so each case replaces the picture and feed of the one before.
    World other(settings_for(server));
    server.set_body("/big.png", png_sized(c.width, c.height), "image/png");
    serve_feed(make_feed("1", {{"1", "Big", server.url("/big.png"), "https://x/"}}));
    auto& o = other->create_object("Icon");
    o.add_component<CanvasGroup>();
    auto& icon = o.add_component<PromoIcon>();
    GameObject& picture = other->create_object("picture", &o.transform());
    auto& rect = picture.add_component<RectTransform>();
    rect.size = {c.shown_w, c.shown_h};
    icon.promoImage = picture.add_component<RawImage>();
    other.frame();
    // pump() and settle() drive the fixture's own world, so this one is pumped directly. Asking
    // for the texture too keeps the wait from ending before a picture is set.
    ASSERT_TRUE(pump_until(other, [&] {
      return other->service<HttpClient>().in_flight() == 0 && icon.promoImage->texture;
    })) << c.name;
    const Texture& kept = icon.promoImage->texture;
    EXPECT_EQ(kept->width, c.kept_w) << c.name;
    EXPECT_EQ(kept->height, c.kept_h) << c.name;
    EXPECT_EQ(kept->rgba.size(), static_cast<std::size_t>(c.kept_w) * static_cast<std::size_t>(c.kept_h) * 4) << c.name;
    EXPECT_EQ(kept->name, server.url("/big.png")) << c.name;
    EXPECT_EQ(other.log().count("starting thumb setting : " + server.url("/big.png")), 1u) << c.name;
    EXPECT_EQ(other.log().size(), 1u) << c.name << ": nothing else was said";
  }
}

TEST_F(PromoTileTest, GoOpensTheLinkAndFetchesTheNextEntry) {
  auto entries = places(3);
  serve_feed(make_feed("3", entries));
  auto icon = make_tile<PromoIcon>("Icon");
  ASSERT_TRUE(pump([&] { return icon.visible(); }));
  icon.presenter->goPromoGame();
  EXPECT_EQ(world->app().opened_urls(), std::vector<std::string>{entries[0].link});
  // Checked before any frame is pumped, so the hiding has to happen inside goPromoGame() itself.
  EXPECT_FALSE(icon.visible()) << "the new fetch hides it at once";
  ASSERT_TRUE(pump([&] { return icon.visible(); }));
  EXPECT_EQ(icon.text->text, "Game 2");
  EXPECT_EQ(icon.picture_red(), 20);
}

TEST_F(PromoTileTest, ScriptLinksFromTheFeedAreNotOpened) {
  auto entries = places(1);
  // Changed before make_feed() copies the entry into the feed text. The banner still shows
  // normally: the link is judged only when it is about to be opened.
  entries[0].link = "javascript:alert(document.cookie)";
  serve_feed(make_feed("1", entries));
  auto banner = make_tile<PromoBanner>("Banner");
  ASSERT_TRUE(pump([&] { return banner.visible(); }));
  banner.presenter->goPromoGame();
  EXPECT_TRUE(world->app().opened_urls().empty());
  EXPECT_TRUE(world.log().contains("open url refused: javascript:alert(document.cookie)"));
}

TEST_F(PromoTileTest, DestroyedWhileThePictureDownloadsHasNoEffect) {
  auto entries = places(1);
  LoopbackServer::Reply held;
  held.gated = true;
  held.body = png_of(10);
  held.content_type = "image/png";
  server.set("/p1.png", held);
  serve_feed(make_feed("1", entries));
  // The targets live elsewhere, so they outlast the presenter.
  auto& text = world->create_object("title").add_component<Text>();
  auto& image = world->create_object("picture").add_component<RawImage>();
  GameObject& o = world->create_object("Icon");
  o.add_component<CanvasGroup>();
  auto& icon = o.add_component<PromoIcon>();
  icon.gameName = text;
  icon.promoImage = image;
  ASSERT_TRUE(pump([&] { return server.waiting("/p1.png") == 1; }));
  world->destroy(o);
  world.run_frames(3);
  // The gate is still shut, so nothing in flight means the request was dropped with its presenter,
  // not that it finished.
  EXPECT_EQ(world->service<HttpClient>().in_flight(), 0u);
  server.open_gate("/p1.png");
  // Gives a late reply time to arrive. The title and picture live on other objects, so a stray
  // write would be seen here.
  world.run_frames(30);
  EXPECT_EQ(image.texture, nullptr);
  EXPECT_EQ(text.text, "");
}

}  // namespace
}  // namespace pitlane::testing
