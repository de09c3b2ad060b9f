#pragma once
// Shared set-up of the promotion tests: a loopback feed server, a fresh game process pointed at
// it, feeds and pictures written by the tests, and presenters built as a scene would hold them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/net/http_client.h"
#include "platform/net/picture_decoder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "promo/cross_promo.h"
#include "promo/promo_banner.h"
#include "promo/promo_icon.h"
#include "promo/promo_rotation.h"
#include "support/loopback_server.h"
#include "support/world.h"

namespace pitlane::testing {

struct FeedEntry {
  std::string id;  // the id attribute as written
  std::string text;
  std::string thumb;  // URL
  std::string link;
};

// <games> with an optional count and the entries, in order.
inline std::string make_feed(std::optional<std::string> count, const std::vector<FeedEntry>& entries) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<games>\n";
  if (count) s += "  <count id=\"" + *count + "\"/>\n";
  for (const auto& e : entries) {
    s += "  <game id=\"" + e.id + "\"><promoText>" + e.text + "</promoText><thumbURL>" + e.thumb + "</thumbURL><Link>" +
         e.link + "</Link></game>\n";
  }
  return s + "</games>\n";
}

// A 2 x 2 picture of one colour: the red channel tells which picture arrived.
inline std::string png_of(std::uint8_t red) {
  Picture p;
  p.width = 2;
  p.height = 2;
  p.rgba = {red, 1, 2, 255, red, 1, 2, 255, red, 1, 2, 255, red, 1, 2, 255};
  return encode_png(p);
}

inline LoopbackServer::Reply answer(int status, std::string body, std::string content_type = "text/plain") {
  LoopbackServer::Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(content_type);
  return r;
}

constexpr const char* kOwnLink = "https://play.google.com/store/apps/details?id=com.pitlane.game";

class PromoTest : public ::testing::Test {
 protected:
  PromoTest() : world(settings_for(server)) {}

  static Settings settings_for(const LoopbackServer& s) {
    Settings settings;
    settings.set("promo.server", s.base());
    settings.set("app.identifier", "com.pitlane.game");
    settings.set("app.platform", "Android");
    // A stalling peer is given up on quickly so the tests stay fast.
    settings.set("net.timeout", "1.5");
    settings.set("net.low_speed_time", "1");
    return settings;
  }

  static constexpr const char* kFeedPath = "/Int_Quor_Google.xml";

  void serve_feed(const std::string& body) { server.set_body(kFeedPath, body); }
  // Places 1..n with texts "Game <p>", pictures /p<p>.png (red = 10 * p) and store links.
  std::vector<FeedEntry> places(int n) {
    std::vector<FeedEntry> out;
    for (int p = 1; p <= n; ++p) {
      const std::string path = "/p" + std::to_string(p) + ".png";
      server.set_body(path, png_of(static_cast<std::uint8_t>(10 * p)), "image/png");
      out.push_back({std::to_string(p), "Game " + std::to_string(p), server.url(path),
                     "https://play.google.com/store/apps/details?id=com.other.game" + std::to_string(p)});
    }
    return out;
  }

  template <class T>
  struct Tile {
    GameObject* object = nullptr;
    T* presenter = nullptr;
    CanvasGroup* group = nullptr;
    Text* text = nullptr;
    RawImage* image = nullptr;
    [[nodiscard]] bool visible() const { return group->alpha == 1.0f; }
    [[nodiscard]] int picture_red() const { return image->texture ? image->texture->rgba.at(0) : -1; }
  };

  // A PromoBanner or PromoIcon with its canvas group, title and picture; starts next frame.
  template <class T>
  Tile<T> make_tile(const std::string& name) {
    Tile<T> tile;
    tile.object = &world->create_object(name);
    tile.group = &tile.object->template add_component<CanvasGroup>();
    tile.group->alpha = 0;  // as laid out in a scene: nothing shows until a picture arrived
    tile.presenter = &tile.object->template add_component<T>();
    tile.text = &world->create_object(name + " title", &tile.object->transform()).template add_component<Text>();
    tile.image = &world->create_object(name + " picture", &tile.object->transform()).template add_component<RawImage>();
    tile.presenter->promoImage = tile.image;
    if constexpr (std::is_same_v<T, PromoIcon>) {
      tile.presenter->gameName = tile.text;
    } else {
      tile.presenter->bannerText = tile.text;
    }
    return tile;
  }

  struct Full {
    GameObject* object = nullptr;
    CrossPromo* presenter = nullptr;
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    Text* title = nullptr;
    RawImage* picture = nullptr;
    [[nodiscard]] bool visible() const { return canvas->enabled() && group->alpha == 1.0f; }
    [[nodiscard]] bool hidden() const { return !canvas->enabled() && group->alpha == 0.0f; }
  };

  // A CrossPromo under a canvas of its own, with the "_t8t_title" and "_promo512" objects.
  Full make_full(const std::string& name = "CrossPromo") {
    Full f;
    GameObject& root = world->create_object(name + " canvas");
    f.canvas = &root.add_component<Canvas>();
    f.object = &world->create_object(name, &root.transform());
    f.group = &f.object->add_component<CanvasGroup>();
    f.presenter = &f.object->add_component<CrossPromo>();
    if (world->find("_t8t_title") == nullptr)
      world->create_object("_t8t_title", &f.object->transform()).add_component<Text>();
    if (world->find("_promo512") == nullptr) {
      world->create_object("_promo512", &f.object->transform()).add_component<RawImage>();
    }
    f.title = world->find("_t8t_title")->get_component<Text>();
    f.picture = world->find("_promo512")->get_component<RawImage>();
    return f;
  }

  bool pump(const std::function<bool()>& done, double wall_seconds = 10.0) {
    return pump_until(world, done, wall_seconds);
  }
  // Frames until every download started so far is handed over.
  bool settle() {
    return pump([&] { return world->service<HttpClient>().in_flight() == 0; });
  }

  PromoRotation& rotation() { return world->service<PromoRotation>(); }

  LoopbackServer server;
  World world;
};

}  // namespace pitlane::testing
