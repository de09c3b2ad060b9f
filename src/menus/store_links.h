#pragma once
// The two app-store pages the main menu opens: the maker's developer page and this game's own
// page. The host and both ids are build settings ("store.host", "store.developer_id",
// "store.app_id"), so nothing about the store is written into the code.

#include <string>
#include <string_view>

namespace pitlane {

class Settings;

// Percent-encodes everything but the unreserved characters (letters, digits, "-._~"), so a
// publisher name with spaces, "&", "#" or non-ASCII letters stays one query value.
[[nodiscard]] std::string url_encode(std::string_view text);

// <store.host>/store/apps/developer?id=<store.developer_id, encoded>
[[nodiscard]] std::string developer_page_url(const Settings& settings);
// <store.host>/store/apps/details?id=<store.app_id, encoded> (app.identifier when unset)
[[nodiscard]] std::string game_page_url(const Settings& settings);

}  // namespace pitlane
