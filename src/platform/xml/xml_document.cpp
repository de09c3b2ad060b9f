#include "platform/xml/xml_document.h"

#include <pugixml.hpp>

#include <algorithm>

namespace pitlane {

namespace {

pugi::xml_node as_node(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }

bool starts_at(std::string_view s, std::size_t i, std::string_view prefix) {
  return s.substr(i, prefix.size()) == prefix;
}

char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

// The skipping rules below follow the reader's own for a document type declaration (nested
// declarations, quoted literals, processing instructions, comments and ignored sections), so
// the scan never sees fewer elements than the reader would build. npos: unterminated.
std::size_t skip_doctype_ignore(std::string_view s, std::size_t i) {
  std::size_t depth = 0;
  i += 3;
  while (i < s.size()) {
    if (starts_at(s, i, "<![")) {
      i += 3;
      ++depth;
    } else if (starts_at(s, i, "]]>")) {
      i += 3;
      if (depth == 0) return i;
      --depth;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

std::size_t skip_doctype_primitive(std::string_view s, std::size_t i) {
  const char c = s[i];
  if (c == '"' || c == '\'') {
    const auto end = s.find(c, i + 1);
    return end == std::string_view::npos ? end : end + 1;
  }
  if (starts_at(s, i, "<?")) {
    const auto end = s.find("?>", i + 2);
    return end == std::string_view::npos ? end : end + 2;
  }
  if (starts_at(s, i, "<!--")) {
    const auto end = s.find("-->", i + 4);
    return end == std::string_view::npos ? end : end + 3;
  }
  return std::string_view::npos;
}

// `i` is at "<!DOCTYPE"; returns the index after its closing '>' or npos.
std::size_t skip_doctype(std::string_view s, std::size_t i) {
  std::size_t depth = 0;
  i += 2;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '<' && at(s, i + 1) == '!' && at(s, i + 2) != '-') {
      if (at(s, i + 2) == '[') {
        i = skip_doctype_ignore(s, i);
        if (i == std::string_view::npos) return i;
      } else {
        ++depth;
        i += 2;
      }
    } else if (c == '<' || c == '"' || c == '\'') {
      i = skip_doctype_primitive(s, i);
      if (i == std::string_view::npos) return i;
    } else if (c == '>') {
      if (depth == 0) return i + 1;
      --depth;
      ++i;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

// Deepest element nesting of a built tree, without recursion.
int tree_depth(pugi::xml_node root) {
  int depth = 0;
  int deepest = 0;
  pugi::xml_node n = root.first_child();
  while (n) {
    if (n.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
    if (n.first_child()) {
      n = n.first_child();
      ++depth;
      continue;
    }
    while (n && !n.next_sibling() && n != root) {
      n = n.parent();
      --depth;
    }
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return deepest;
}

}  // namespace

namespace {

bool is_xml_char(unsigned long c) {
  return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) ||
         (c >= 0x10000 && c <= 0x10ffff);
}

// `i` is at '&'. The reader leaves a reference it does not know as plain text, which would hide
// a feed that is not well-formed; only the predefined entities and character references of
// real characters are references XML allows without a declaration.
bool valid_reference(std::string_view s, std::size_t i) {
  const auto semi = s.find(';', i + 1);
  if (semi == std::string_view::npos || semi - i > 12) return false;
  const std::string_view name = s.substr(i + 1, semi - i - 1);
  if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return true;
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  unsigned long value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
  }
  return is_xml_char(value);
}

struct MarkupScan {
  int deepest = 0;
  std::string error;  // the first fault of well-formedness the reader itself lets through
};

MarkupScan scan_markup(std::string_view s) {
  constexpr auto npos = std::string_view::npos;  // NOLINT(readability-identifier-naming): as std
  MarkupScan out;
  int depth = 0;
  std::size_t i = 0;
  auto fail = [&](std::string why, std::size_t at) {
    if (out.error.empty()) out.error = std::move(why) + " at offset " + std::to_string(at);
  };
  while (i < s.size()) {
    if (s[i] != '<') {
      if (s[i] == '&' && !valid_reference(s, i)) fail("undefined entity or bad character reference", i);
      // The reader drops text beside the document element without a word.
      if (depth == 0 && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n' &&
          !(i == 0 && starts_at(s, 0, "\xef\xbb\xbf"))) {
        fail("text outside the document element", i);
      }
      i += (i == 0 && starts_at(s, 0, "\xef\xbb\xbf")) ? 3 : 1;
      continue;
    }
    std::size_t next = npos;
    if (starts_at(s, i, "<!--")) {
      next = s.find("-->", i + 4);
      if (next != npos) next += 3;
    } else if (starts_at(s, i, "<![CDATA[")) {
      next = s.find("]]>", i + 9);
      if (next != npos) next += 3;
    } else if (starts_at(s, i, "<?")) {
      next = s.find("?>", i + 2);
      if (next != npos) next += 2;
    } else if (starts_at(s, i, "<!DOCTYPE")) {
      next = skip_doctype(s, i);
    } else if (starts_at(s, i, "<!")) {
      next = i + 2;  // not markup the reader accepts; keep scanning what follows
    } else if (starts_at(s, i, "</")) {
      depth = std::max(0, depth - 1);
      next = s.find('>', i + 2);
      if (next != npos) next += 1;
    } else {
      // A start tag: up to the first '>' outside a quoted attribute value.
      std::size_t j = i + 1;
      char quote = 0;
      for (; j < s.size(); ++j) {
        const char c = s[j];
        if (quote != 0) {
          if (c == quote) {
            quote = 0;
          } else if (c == '<') {
            fail("'<' in an attribute value", j);
          } else if (c == '&' && !valid_reference(s, j)) {
            fail("undefined entity or bad character reference", j);
          }
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      const bool self_closing = j < s.size() && s[j - 1] == '/' && j - 1 > i;
      out.deepest = std::max(out.deepest, depth + 1);
      if (!self_closing) ++depth;
      next = j < s.size() ? j + 1 : npos;
    }
    if (next == npos) break;  // unterminated: the reader stops there too
    i = next;
  }
  return out;
}

// Faults of the built tree the reader accepts: not exactly one document element, text beside
// it, an attribute given twice, elements nested too deep. Walks without recursion.
std::string check_tree(const pugi::xml_document& doc) {
  int elements = 0;
  for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) ++elements;
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      const std::string_view v = c.value();
      if (v.find_first_not_of(" \t\r\n") != std::string_view::npos) return "text outside the document element";
    }
  }
  if (elements != 1) return elements == 0 ? "no document element" : "more than one document element";
  if (tree_depth(doc) > XmlDocument::kMaxDepth) {
    return "elements nested deeper than " + std::to_string(XmlDocument::kMaxDepth) + " levels";
  }
  pugi::xml_node n = doc.first_child();
  while (n) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
        if (std::string_view(a.name()) == b.name()) return "attribute " + std::string(a.name()) + " given twice";
      }
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
  return {};
}

}  // namespace

int xml_nesting_depth(std::string_view s) { return scan_markup(s).deepest; }

std::optional<std::int16_t> parse_int16(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t digits_from = i;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 32768) return std::nullopt;  // leading zeros never get here, however many
  }
  if (i == digits_from) return std::nullopt;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i != text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

// --- XmlNode ----------------------------------------------------------------------------------

std::string XmlNode::name() const {
  const pugi::xml_node n = as_node(node_);
  return n.type() == pugi::node_element ? std::string(n.name()) : std::string();
}

std::vector<XmlNode> XmlNode::select_nodes(std::string_view path) const {
  std::vector<XmlNode> current;
  if (node_ == nullptr || path.empty()) return current;
  current.push_back(*this);
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string step(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step.empty()) return {};
    std::vector<XmlNode> next;
    for (const XmlNode& parent : current) {
      for (pugi::xml_node c = as_node(parent.node_).child(step.c_str()); c; c = c.next_sibling(step.c_str())) {
        next.push_back(XmlNode(c.internal_object()));
      }
    }
    current = std::move(next);
  }
  return current;
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
  if (node_ == nullptr) return std::nullopt;
  for (pugi::xml_attribute a = as_node(node_).first_attribute(); a; a = a.next_attribute()) {
    if (name == a.name()) return std::string(a.value());
  }
  return std::nullopt;
}

XmlNode XmlNode::child(std::string_view name) const {
  if (node_ == nullptr) return {};
  for (pugi::xml_node c = as_node(node_).first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && name == c.name()) return XmlNode(c.internal_object());
  }
  return {};
}

std::string XmlNode::inner_text() const {
  std::string out;
  if (node_ == nullptr) return out;
  const pugi::xml_node root = as_node(node_);
  pugi::xml_node n = root.first_child();
  while (n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return out;
}

// --- XmlDocument ------------------------------------------------------------------------------

struct XmlDocument::Impl {
  pugi::xml_document doc;
};

XmlDocument::XmlDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::root() const { return XmlNode(impl_->doc.internal_object()); }

std::optional<XmlDocument> XmlDocument::parse(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<XmlDocument> {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
  };
  // XML has no NUL character, and the reader would stop at one; refusing it keeps what the
  // depth scan sees and what the reader builds the same text.
  if (text.find('\0') != std::string_view::npos) return fail("NUL character in document");
  const MarkupScan scan = scan_markup(text);
  if (scan.deepest > kMaxDepth) {
    return fail("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  if (!scan.error.empty()) return fail(scan.error);
  auto impl = std::make_unique<Impl>();
  // UTF-8 is forced so the reader never converts the text into something the scan did not see;
  // white-space-only text is kept because inner text is used untrimmed.
  const pugi::xml_parse_result result =
      impl->doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
  if (!result) {
    return fail(std::string(result.description()) + " at offset " + std::to_string(result.offset));
  }
  if (std::string fault = check_tree(impl->doc); !fault.empty()) return fail(std::move(fault));
  return XmlDocument(std::move(impl));
}

}  // namespace pitlane
