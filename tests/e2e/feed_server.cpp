// A promotion feed server for end-to-end runs: serves a feed of three games and their pictures
// on 127.0.0.1, on a free port that it prints as its first line of output. It stops when its
// standard input closes (the run script holds it open for as long as the game runs), and then
// prints how many feed requests it answered to stderr ("feed requests: N").
// Under /own-entry/ the same feed has this game's own entry at place 2; any other path is 404.
//
// Options, for measuring what hostile feeds cost the game:
//   --picture-size N   serve N x N pictures (a striped PNG compresses well: 4096 x 4096 is
//                      about 70 KB on the wire and 64 MiB of pixels)
//   --own-only ID      serve a feed whose only entry links to the game identified by ID

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>

#include "platform/engine/texture.h"
#include "platform/net/picture_decoder.h"

namespace {

// A striped picture, so a promotion on screen is easy to tell from the placeholder.
std::string png_of(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  pitlane::Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool stripe = ((x + y) / 16) % 2 == 0;
      std::uint8_t* px =
          &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      px[0] = stripe ? r : static_cast<std::uint8_t>(r / 2);
      px[1] = stripe ? g : static_cast<std::uint8_t>(g / 2);
      px[2] = stripe ? b : static_cast<std::uint8_t>(b / 2);
      px[3] = 255;
    }
  }
  return pitlane::encode_png(p);
}

}  // namespace

int main(int argc, char** argv) {
  int picture_size = 128;
  std::string own_only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--picture-size") {
      picture_size = std::stoi(argv[i + 1]);
    } else if (option == "--own-only") {
      own_only = argv[i + 1];
    } else {
      std::cerr << "feed_server: unknown option " << option << "\n";
      return 2;
    }
  }
  httplib::Server server;
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "feed_server: cannot bind\n";
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  auto feed_with = [&base](const std::string& second_link) {
    return "<games>\n"
           "  <count id=\"3\"/>\n"
           "  <game id=\"1\"><promoText>Rally Ridge</promoText><thumbURL>" +
           base +
           "/pic/1.png</thumbURL>"
           "<Link>" +
           base +
           "/games/rally-ridge</Link></game>\n"
           "  <game id=\"2\"><promoText>Harbour Drift</promoText><thumbURL>" +
           base +
           "/pic/2.png</thumbURL>"
           "<Link>" +
           second_link +
           "</Link></game>\n"
           "  <game id=\"3\"><promoText>Canyon Trucks</promoText><thumbURL>" +
           base +
           "/pic/3.png</thumbURL>"
           "<Link>" +
           base +
           "/games/canyon-trucks</Link></game>\n"
           "</games>\n";
  };
  std::string feed = feed_with(base + "/games/harbour-drift");
  // The default app.identifier inside a longer link still marks the game's own entry.
  const std::string own_entry_feed = feed_with(base + "/store/details?id=com.pitlane.game&amp;hl=en");
  if (!own_only.empty()) {
    feed = "<games><count id=\"1\"/><game id=\"1\"><promoText>This game</promoText><thumbURL>" + base +
           "/pic/1.png</thumbURL><Link>https://play.google.com/store/apps/details?id=" + own_only +
           "</Link></game></games>\n";
  }
  const int n = picture_size;
  const std::string pictures[3] = {png_of(n, n, 220, 80, 40), png_of(n, n, 40, 120, 220), png_of(n, n, 60, 200, 90)};
  std::atomic<long> feed_requests{0};
  for (const char* path : {"/Int_Quor_Google.xml", "/Int_Quor_Apple.xml"}) {
    server.Get(path, [&feed, &feed_requests](const httplib::Request&, httplib::Response& res) {
      ++feed_requests;
      res.set_content(feed, "application/xml");
    });
    server.Get(std::string("/own-entry") + path, [own_entry_feed](const httplib::Request&, httplib::Response& res) {
      res.set_content(own_entry_feed, "application/xml");
    });
  }
  server.Get(R"(/pic/([1-3])\.png)", [&pictures](const httplib::Request& req, httplib::Response& res) {
    const int i = std::stoi(req.matches[1]) - 1;
    res.set_content(pictures[i], "image/png");
  });

  std::cout << port << std::endl;
  std::thread stopper([&server] {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
  });
  server.listen_after_bind();
  stopper.join();
  std::cerr << "feed requests: " << feed_requests.load() << std::endl;
  return 0;
}
