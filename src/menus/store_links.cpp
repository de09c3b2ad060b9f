/*
 * Builds store page addresses from build settings: a host without trailing slashes, a fixed path
 * and a percent-encoded id as the query value.
 */
#include "menus/store_links.h"

#include "platform/engine/settings.h"

namespace pitlane {

namespace {
// The paths appended later start with a slash, so one left here would be doubled.
std::string host(const Settings& settings) {
  std::string h = settings.get("store.host");
  while (!h.empty() && h.back() == '/') h.pop_back();
  return h;
}
}  // namespace

std::string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // The high four bits give the first digit and the low four the second: '&' is 0x26 and
      // becomes %26.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string developer_page_url(const Settings& settings) {
  return host(settings) + "/store/apps/developer?id=" + url_encode(settings.get("store.developer_id"));
}

std::string game_page_url(const Settings& settings) {
  std::string id = settings.get("store.app_id");
  if (id.empty()) id = settings.get("app.identifier");
  return host(settings) + "/store/apps/details?id=" + url_encode(id);
}

}  // namespace pitlane
