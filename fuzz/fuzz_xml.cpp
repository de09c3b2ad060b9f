// The XML reader on hostile text: parsing, the depth scan, path selection, attributes, inner
// text, and the 16-bit conversion checked against a plain reference. What a read document holds
// is checked against the library read with its plain options: the reader's own (references and
// line ends left alone when the scan saw none, an element's first text kept as its value) must
// never show.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/xml/xml_document.h"

namespace {

using pitlane::parse_int16;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// White space, sign, digits, white space; compared as text so no overflow can hide a bug.
std::optional<std::int16_t> reference_int16(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  if (s.size() > 5) return std::nullopt;
  const long v = std::strtol(std::string(s).c_str(), nullptr, 10) * (negative ? -1 : 1);
  if (v < -32768 || v > 32767) return std::nullopt;
  return static_cast<std::int16_t>(v);
}

void check_int16(std::string_view s) {
  if (parse_int16(s) != reference_int16(s)) std::abort();
}

// Every run of text and CDATA under `node`, in document order.
std::string reference_text(const pugi::xml_node& node) {
  std::string out;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    out += reference_text(c);  // the reader's nesting limit keeps this shallow
  }
  return out;
}

std::vector<pugi::xml_node> reference_select(const pugi::xml_node& root, std::string_view path) {
  std::vector<pugi::xml_node> level = {root};
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string step(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    std::vector<pugi::xml_node> next;
    for (const auto& n : level) {
      for (pugi::xml_node c = n.child(step.c_str()); c; c = c.next_sibling(step.c_str())) next.push_back(c);
    }
    level = std::move(next);
  }
  return level;
}

void check_against_the_library(std::string_view text, const pitlane::XmlDocument& doc) {
  pugi::xml_document plain;
  if (!plain.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8)) {
    std::abort();  // a document the reader takes, the library reads
  }
  if (doc.root().inner_text() != reference_text(plain)) std::abort();
  for (const char* path : {"games/count", "games/game", "games", "games/game/promoText"}) {
    const auto ours = doc.select_nodes(path);
    const auto theirs = reference_select(plain, path);
    if (ours.size() != theirs.size()) std::abort();
    for (std::size_t k = 0; k < ours.size(); ++k) {
      if (ours[k].inner_text() != reference_text(theirs[k])) std::abort();
      const pugi::xml_attribute id = theirs[k].attribute("id");
      if (ours[k].attribute("id") != (id ? std::optional<std::string>(id.value()) : std::nullopt)) std::abort();
      for (const char* child : {"promoText", "thumbURL", "Link"}) {
        if (ours[k].child(child).inner_text() != reference_text(theirs[k].child(child))) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_int16(text.substr(0, 40));
  auto doc = pitlane::XmlDocument::parse(text);
  if (!doc) return 0;
  if (pitlane::xml_nesting_depth(text) > pitlane::XmlDocument::kMaxDepth) std::abort();
  check_against_the_library(text, *doc);
  std::size_t total = 0;
  for (const char* path : {"games/count", "games/game", "games", "games/game/promoText"}) {
    for (const auto& node : doc->select_nodes(path)) {
      total += node.name().size();
      if (auto id = node.attribute("id")) check_int16(*id);
      for (const char* child : {"promoText", "thumbURL", "Link"}) total += node.child(child).inner_text().size();
      total += node.inner_text().size();
      // Into a string that held something else: the same text, nothing of the old kept.
      std::string reused = "left over";
      node.inner_text_to(reused);
      if (reused != node.inner_text()) std::abort();
    }
  }
  total += doc->root().inner_text().size();
  return total > size * 64 ? 1 : 0;  // inner texts can never outgrow the text that holds them
}
