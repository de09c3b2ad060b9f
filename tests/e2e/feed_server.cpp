// A promotion feed server for end-to-end runs: serves a feed of three games and their pictures
// on 127.0.0.1, on a free port that it prints as its first line of output. It stops when its
// standard input closes (the run script holds it open for as long as the game runs).

#include <png.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace {

std::string png_of(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t len) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), len);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool stripe = ((x + y) / 16) % 2 == 0;
      row[static_cast<std::size_t>(x) * 3 + 0] = stripe ? r : static_cast<unsigned char>(r / 2);
      row[static_cast<std::size_t>(x) * 3 + 1] = stripe ? g : static_cast<unsigned char>(g / 2);
      row[static_cast<std::size_t>(x) * 3 + 2] = stripe ? b : static_cast<unsigned char>(b / 2);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

int main() {
  httplib::Server server;
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "feed_server: cannot bind\n";
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::string feed =
      "<games>\n"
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
      base +
      "/games/harbour-drift</Link></game>\n"
      "  <game id=\"3\"><promoText>Canyon Trucks</promoText><thumbURL>" +
      base +
      "/pic/3.png</thumbURL>"
      "<Link>" +
      base +
      "/games/canyon-trucks</Link></game>\n"
      "</games>\n";
  const std::string pictures[3] = {png_of(128, 128, 220, 80, 40), png_of(128, 128, 40, 120, 220),
                                   png_of(128, 128, 60, 200, 90)};
  for (const char* path : {"/Int_Quor_Google.xml", "/Int_Quor_Apple.xml"}) {
    server.Get(path,
               [feed](const httplib::Request&, httplib::Response& res) { res.set_content(feed, "application/xml"); });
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
  return 0;
}
