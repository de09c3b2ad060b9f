#include "promo/promo_tile.h"

#include <gtest/gtest.h>

#include "promo_test_support.h"

namespace pitlane::testing {
namespace {

using PromoTileTest = PromoTest;

TEST_F(PromoTileTest, BannerShowsItselfWhenThePictureIsComplete) {
  auto entries = places(1);
  serve_feed(make_feed("1", entries));
  auto banner = make_tile<PromoBanner>("Banner");
  banner.group->alpha = 1;
  world.frame();
  EXPECT_EQ(banner.group->alpha, 0.0f) << "hidden from the start of the fetch";
  ASSERT_TRUE(pump([&] { return banner.visible(); }));
  EXPECT_EQ(banner.text->text, "Game 1");
  EXPECT_EQ(banner.picture_red(), 10);
  EXPECT_TRUE(world.log().contains("starting thumb setting : " + entries[0].thumb));
}

TEST_F(PromoTileTest, TitleIsReadWhenThePictureArrives) {
  auto entries = places(2);
  LoopbackServer::Reply held;
  held.gated = true;
  held.body = png_of(10);
  held.content_type = "image/png";
  server.set("/p1.png", held);
  serve_feed(make_feed("2", entries));
  auto icon = make_tile<PromoIcon>("Icon");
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
  world.frame();
  ASSERT_TRUE(settle());
  EXPECT_EQ(server.hits("/p1.png"), 2);
  EXPECT_FALSE(icon.visible());
  EXPECT_FALSE(banner.visible());
  EXPECT_EQ(icon.image->texture, nullptr);
  EXPECT_EQ(icon.text->text, "");
}

LoopbackServer::Reply reply(int status, std::string body, std::string location = {}) {
  LoopbackServer::Reply r;
  r.status = status;
  r.body = std::move(body);
  r.location = std::move(location);
  r.content_type = "image/png";
  return r;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PromoTilePictureFailureTest,
                         ::testing::Values(PictureFailure{"not_found", reply(404, png_of(10))},
                                           PictureFailure{"redirect_to_file", reply(302, "", "file:///etc/passwd")},
                                           PictureFailure{"oversized", reply(200, std::string((8 << 20) + 1, 'p'))}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PromoTileTest, GoOpensTheLinkAndFetchesTheNextEntry) {
  auto entries = places(3);
  serve_feed(make_feed("3", entries));
  auto icon = make_tile<PromoIcon>("Icon");
  ASSERT_TRUE(pump([&] { return icon.visible(); }));
  icon.presenter->goPromoGame();
  EXPECT_EQ(world->app().opened_urls(), std::vector<std::string>{entries[0].link});
  EXPECT_FALSE(icon.visible()) << "the new fetch hides it at once";
  ASSERT_TRUE(pump([&] { return icon.visible(); }));
  EXPECT_EQ(icon.text->text, "Game 2");
  EXPECT_EQ(icon.picture_red(), 20);
}

TEST_F(PromoTileTest, ScriptLinksFromTheFeedAreNotOpened) {
  auto entries = places(1);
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
  EXPECT_EQ(world->service<HttpClient>().in_flight(), 0u);
  server.open_gate("/p1.png");
  world.run_frames(30);
  EXPECT_EQ(image.texture, nullptr);
  EXPECT_EQ(text.text, "");
}

}  // namespace
}  // namespace pitlane::testing
