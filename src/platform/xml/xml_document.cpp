#include "platform/xml/xml_document.h"

#include <pugixml.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace pitlane {

namespace {

pugi::xml_node as_node(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }

// The library's memory. A document allocates pages as it reads and frees them all when it reads
// again, so each feed read cost a heap allocation of a page and its free, and glibc at times
// trimmed the heap's top in between. The last page of the usual size freed on a thread is kept
// for the next one asked for. Each block carries its size ahead of what the library sees.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);
constexpr std::size_t kUsualPage = 32768;  // the library's page, and its header besides
constexpr std::size_t kUsualPageHeader = 256;

struct SparePage {
  void* block = nullptr;
  std::size_t size = 0;
  SparePage() = default;
  SparePage(const SparePage&) = delete;
  SparePage& operator=(const SparePage&) = delete;
  ~SparePage() { std::free(block); }
};
thread_local SparePage spare_page;

void* allocate_block(std::size_t size) {
  if (spare_page.block != nullptr && spare_page.size == size) {
    return static_cast<char*>(std::exchange(spare_page.block, nullptr)) + kBlockHeader;
  }
  void* block = std::malloc(size + kBlockHeader);
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return static_cast<char*>(block) + kBlockHeader;
}

void free_block(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kBlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  if (size >= kUsualPage && size <= kUsualPage + kUsualPageHeader) {
    std::free(spare_page.block);
    spare_page.block = block;
    spare_page.size = size;
    return;
  }
  std::free(block);
}

// Before main, so no block the library holds ever came from elsewhere (nothing reads XML before
// main).
[[maybe_unused]] const bool kBlocksInstalled = [] {
  pugi::set_memory_management_functions(allocate_block, free_block);
  return true;
}();

// A literal's length is known here, so the comparison compiles to a few loads, not a call.
template <std::size_t N>
bool starts_at(std::string_view s, std::size_t i, const char (&prefix)[N]) {
  return i <= s.size() && s.size() - i >= N - 1 && std::memcmp(s.data() + i, prefix, N - 1) == 0;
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
  // The longest reference allowed ("&#x0010FFFF;" and the like) is short: look no further, or
  // a text of many '&' would be read once for each of them.
  const std::size_t end = std::min(s.size(), i + 13);
  std::size_t semi = i + 1;
  while (semi < end && s[semi] != ';') ++semi;
  if (semi >= end) return false;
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
  int elements = 0;
  std::string error;  // the first fault of well-formedness the reader itself lets through
  // The whole text was looked at, and some text or attribute value (where the reader resolves
  // references) holds one.
  bool whole = false;
  bool references = false;
};

// Which bytes stop a run: every check below reads each byte of the text once, skipping runs of
// bytes that need no look, eight at a time, so a hostile 1 MiB feed costs what any other does.
struct ByteSet {
  std::array<bool, 256> in{};
  std::array<std::uint64_t, 4> spread{};  // each stop byte in all eight lanes
  std::array<char, 4> bytes{};
  std::size_t count = 0;
  constexpr explicit ByteSet(std::string_view stops) {
    for (char c : stops) in[static_cast<unsigned char>(c)] = true;
    for (char c : stops.substr(0, spread.size())) {
      bytes[count] = c;
      spread[count++] = 0x0101010101010101ull * static_cast<unsigned char>(c);
    }
  }
  [[nodiscard]] constexpr bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
  // The high bit of each byte of `word` that may be a stop byte; zero when none is. The lowest
  // bit set always marks a real one (a borrow only runs upwards from a match).
  [[nodiscard]] constexpr std::uint64_t hits(std::uint64_t word) const {
    std::uint64_t hit = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t x = word ^ spread[k];
      hit |= (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
    }
    return hit;
  }
};

constexpr ByteSet kContentStops("<&");
constexpr ByteSet kSpace(" \t\r\n");
constexpr ByteSet kTagStops(">\"'");
constexpr ByteSet kValueStops("\"'<&");

// A template on the set, so its bytes are constants in the loop.
template <const ByteSet& Stops>
[[gnu::always_inline]] inline std::size_t skip_while_not(std::string_view s, std::size_t i) {
#if defined(__SSE2__)
  // Sixteen at a time where the processor compares that many at once (every x86-64 does).
  while (i + 16 <= s.size()) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    __m128i hit = _mm_cmpeq_epi8(text, _mm_set1_epi8(Stops.bytes[0]));
    for (std::size_t k = 1; k < Stops.count; ++k) {
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(text, _mm_set1_epi8(Stops.bytes[k])));
    }
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
    i += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= s.size()) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, sizeof word);
      if (const std::uint64_t hit = Stops.hits(word); hit != 0) {
        return i + static_cast<std::size_t>(std::countr_zero(hit) / 8);
      }
      i += 8;
    }
  }
  while (i < s.size() && !Stops(s[i])) ++i;
  return i;
}

// The index after the first `terminator` at or after `from` ("-->", "]]>", "?>"), or npos. It
// looks for the closing '>' and checks what precedes it, so a run of '-' or ']' costs one pass
// (a plain substring search restarts at each of them).
template <std::size_t N>
std::size_t find_end(std::string_view s, std::size_t from, const char (&terminator)[N]) {
  constexpr std::size_t kLead = N - 2;  // the characters before '>'
  std::size_t j = from + kLead;
  while (j < s.size()) {
    const void* gt = std::memchr(s.data() + j, '>', s.size() - j);
    if (gt == nullptr) return std::string_view::npos;
    j = static_cast<std::size_t>(static_cast<const char*>(gt) - s.data());
    if (std::memcmp(s.data() + j - kLead, terminator, kLead) == 0) return j + 1;
    ++j;
  }
  return std::string_view::npos;
}

// A per-process seed keeps a hostile feed from choosing attribute names that all meet in one
// slot of the table below; which names are duplicates never depends on it.
std::uint64_t hash_seed() {
  static const std::uint64_t kSeed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ 0x9e3779b97f4a7c15ull;
  }();
  return kSeed;
}

std::uint64_t hash_name(std::string_view name, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 32);
}

// The first name of `names` given before, or an empty view. Linear in the names (an element of
// a hostile feed may hold a hundred thousand attributes): a few are compared pairwise, more go
// through an open-addressing table.
std::string_view repeated_name(const std::vector<std::string_view>& names, std::vector<std::uint64_t>& table) {
  constexpr std::size_t kPairwise = 8;
  if (names.size() <= kPairwise) {
    for (std::size_t a = 0; a < names.size(); ++a) {
      for (std::size_t b = a + 1; b < names.size(); ++b) {
        if (names[a] == names[b]) return names[b];
      }
    }
    return {};
  }
  std::size_t size = 16;
  while (size < names.size() * 2) size *= 2;
  // Each slot holds the high half of its name's hash above 1 + the index of the name (0: empty),
  // so a probe reads the name itself only when the hashes agree.
  table.assign(size, 0);
  const std::uint64_t seed = hash_seed();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::uint64_t h = hash_name(names[k], seed);
    const std::uint64_t tag = h & 0xffffffff00000000ull;
    std::size_t slot = h & (size - 1);
    while (table[slot] != 0) {
      if ((table[slot] & 0xffffffff00000000ull) == tag && names[(table[slot] & 0xffffffffull) - 1] == names[k]) {
        return names[k];
      }
      slot = (slot + 1) & (size - 1);
    }
    table[slot] = tag | (k + 1);
  }
  return {};
}

// The attribute name that ends just before `quote` (its value's opening quote), looking back no
// further than `floor`: "name", blanks, '=', blanks, quote. Empty when the text is not of that
// shape (the reader refuses such a tag itself).
std::string_view name_before_value(std::string_view s, std::size_t floor, std::size_t quote) {
  std::size_t j = quote;
  while (j > floor && kSpace(s[j - 1])) --j;
  if (j == floor || s[j - 1] != '=') return {};
  --j;
  while (j > floor && kSpace(s[j - 1])) --j;
  const std::size_t end = j;
  while (j > floor && !kSpace(s[j - 1]) && s[j - 1] != '=' && s[j - 1] != '"' && s[j - 1] != '\'') --j;
  return s.substr(j, end - j);
}

// Checks the text for what the reader lets through (see parse) and measures its nesting, in one
// pass. Stops at the first fault, and as soon as the nesting passes `deepest_allowed` or the
// elements `elements_allowed`.
MarkupScan scan_markup(std::string_view s, int deepest_allowed, int elements_allowed) {
  constexpr auto npos = std::string_view::npos;  // NOLINT(readability-identifier-naming): as std
  MarkupScan out;
  int depth = 0;
  std::size_t i = starts_at(s, 0, "\xef\xbb\xbf") ? 3 : 0;
  std::vector<std::string_view> names;
  std::vector<std::uint64_t> table;
  auto fail = [&](std::string why, std::size_t at) { out.error = std::move(why) + " at offset " + std::to_string(at); };
  while (i < s.size()) {
    if (s[i] != '<') {
      if (depth > 0) {
        i = skip_while_not<kContentStops>(s, i);
        if (i < s.size() && s[i] == '&') {
          if (!valid_reference(s, i)) {
            fail("undefined entity or bad character reference", i);
            return out;
          }
          out.references = true;
          ++i;
        }
        continue;
      }
      // The reader drops text beside the document element without a word.
      while (i < s.size() && kSpace(s[i])) ++i;
      if (i < s.size() && s[i] != '<') {
        if (s[i] == '&' && !valid_reference(s, i)) {
          fail("undefined entity or bad character reference", i);
        } else {
          fail("text outside the document element", i);
        }
        return out;
      }
      continue;
    }
    std::size_t next = npos;
    const char kind = at(s, i + 1);
    if (kind == '/') {
      depth = std::max(0, depth - 1);
      std::size_t j = i + 2;
      while (j < s.size() && s[j] != '>') ++j;  // end tags are short: a call would cost more
      if (j < s.size()) next = j + 1;
    } else if (kind == '!' && starts_at(s, i, "<!--")) {
      next = find_end(s, i + 4, "-->");
    } else if (kind == '!' && starts_at(s, i, "<![CDATA[")) {
      next = find_end(s, i + 9, "]]>");
    } else if (kind == '?') {
      next = find_end(s, i + 2, "?>");
    } else if (kind == '!' && starts_at(s, i, "<!DOCTYPE")) {
      next = skip_doctype(s, i);
    } else if (kind == '!') {
      next = i + 2;  // not markup the reader accepts; keep scanning what follows
    } else {
      // A start tag: up to the first '>' outside a quoted attribute value.
      // Names are only gathered once a second attribute shows up: most tags have one or none.
      std::size_t attributes = 0;
      std::size_t floor = i + 1;  // where the next attribute's name may begin
      std::size_t first_floor = 0;
      std::size_t first_quote = 0;
      std::size_t j = skip_while_not<kTagStops>(s, i + 1);
      while (j < s.size() && s[j] != '>') {
        if (attributes == 0) {
          first_floor = floor;
          first_quote = j;
        } else {
          if (attributes == 1) {
            names.clear();
            if (const auto first = name_before_value(s, first_floor, first_quote); !first.empty()) {
              names.push_back(first);
            }
          }
          if (const auto name = name_before_value(s, floor, j); !name.empty()) names.push_back(name);
        }
        ++attributes;
        const char quote = s[j++];
        for (;;) {
          j = skip_while_not<kValueStops>(s, j);
          if (j >= s.size()) break;
          const char c = s[j];
          if (c == quote) {
            ++j;
            break;
          }
          if (c == '<') {
            fail("'<' in an attribute value", j);
            return out;
          }
          if (c == '&') {
            if (!valid_reference(s, j)) {
              fail("undefined entity or bad character reference", j);
              return out;
            }
            out.references = true;
          }
          ++j;
        }
        floor = j;
        j = skip_while_not<kTagStops>(s, j);
      }
      if (attributes > 1 && names.size() > 1) {
        if (const std::string_view twice = repeated_name(names, table); !twice.empty()) {
          fail("attribute " + std::string(twice) + " given twice", i);
          return out;
        }
      }
      const bool self_closing = j < s.size() && s[j - 1] == '/' && j - 1 > i;
      ++out.elements;
      out.deepest = std::max(out.deepest, depth + 1);
      if (out.deepest > deepest_allowed || out.elements > elements_allowed) return out;
      if (!self_closing) ++depth;
      next = j < s.size() ? j + 1 : npos;
    }
    if (next == npos) break;  // unterminated: the reader stops there too
    i = next;
  }
  out.whole = i >= s.size();
  return out;
}

// Faults of the built tree the reader accepts: not exactly one document element, or text beside
// it. Only the document's own children are looked at: nesting, attributes given twice and text
// inside were checked on the text, before any tree was built.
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
  return {};
}

}  // namespace

int xml_nesting_depth(std::string_view s) {
  return scan_markup(s, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()).deepest;
}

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

namespace {

// Whether the reader's NUL-terminated `stored` name is `name`, compared here rather than with a
// library call: a feed's names are a few bytes, and a call costs more than the comparison.
bool same_name(const char* stored, std::string_view name) {
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (stored[k] != name[k] || stored[k] == '\0') return false;
  }
  return stored[name.size()] == '\0';
}

std::string_view terminated(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return {text, n};
}

// Appends to `out` the elements under `parent` reached by the steps from `step` on, one step per
// level: no list of the levels between is built (a feed's "games/game" holds thousands of
// entries). The steps are terminated names laid end to end up to `end`, made once per path:
// the library's lookup by name wants a terminated one, and walks the siblings inside the
// library, which measured cheaper than a walk out here that compares each name itself.
void collect(pugi::xml_node parent, const char* step, const char* end, std::vector<XmlNode>& out,
             XmlNode (*wrap)(pugi::xml_node)) {
  const char* rest = step + std::strlen(step) + 1;
  for (pugi::xml_node c = parent.child(step); c; c = c.next_sibling(step)) {
    if (rest >= end) {
      out.push_back(wrap(c));
    } else {
      collect(c, rest, end, out, wrap);
    }
  }
}

}  // namespace

std::vector<XmlNode> XmlNode::select_nodes(std::string_view path) const {
  std::vector<XmlNode> out;
  if (node_ == nullptr || path.empty()) return out;
  // The steps, each terminated, in one pass over the path. A path with an empty step ("a//b",
  // "a/") selects nothing, wherever the empty step is; nor does one holding a NUL, which the
  // library's lookup would take for the end of the name.
  std::array<char, 64> small;
  std::string large;
  char* steps = small.data();
  if (path.size() >= small.size()) {
    large.resize(path.size() + 1);
    steps = large.data();
  }
  bool step_empty = true;
  for (std::size_t k = 0; k < path.size(); ++k) {
    const char c = path[k];
    if (c == '\0' || (c == '/' && step_empty)) return out;
    step_empty = c == '/';
    steps[k] = step_empty ? '\0' : c;
  }
  if (step_empty) return out;
  steps[path.size()] = '\0';
  out.reserve(8);  // a feed holds a handful of entries; growing from one costs a call each
  collect(as_node(node_), steps, steps + path.size() + 1, out,
          [](pugi::xml_node n) { return XmlNode(n.internal_object()); });
  return out;
}

std::optional<std::string_view> XmlNode::attribute_view(std::string_view name) const {
  if (node_ == nullptr) return std::nullopt;
  for (pugi::xml_attribute a = as_node(node_).first_attribute(); a; a = a.next_attribute()) {
    if (same_name(a.name(), name)) return terminated(a.value());
  }
  return std::nullopt;
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
  const auto value = attribute_view(name);
  return value ? std::optional<std::string>(std::in_place, *value) : std::nullopt;
}

// Only elements carry names in the tree this reader builds (no declarations, processing
// instructions or document types are kept; text has the empty name), so a name that matches is
// an element's.
XmlNode XmlNode::child(std::string_view name) const {
  if (node_ == nullptr || name.empty()) return {};
  for (pugi::xml_node c = as_node(node_).first_child(); c; c = c.next_sibling()) {
    if (same_name(c.name(), name)) return XmlNode(c.internal_object());
  }
  return {};
}

XmlNode XmlNode::child(const char* name) const {
  if (node_ == nullptr || name == nullptr || name[0] == '\0') return {};
  return XmlNode(as_node(node_).child(name).internal_object());
}

void XmlNode::children(std::span<const std::string_view> names, std::span<XmlNode> out) const {
  std::fill(out.begin(), out.end(), XmlNode());
  const std::size_t wanted = std::min(names.size(), out.size());
  if (node_ == nullptr || wanted == 0) return;
  std::size_t found = 0;
  for (pugi::xml_node c = as_node(node_).first_child(); c && found < wanted; c = c.next_sibling()) {
    const char* stored = c.name();
    if (stored[0] == '\0') continue;
    for (std::size_t k = 0; k < wanted; ++k) {
      if (!out[k] && same_name(stored, names[k])) {
        out[k] = XmlNode(c.internal_object());
        ++found;
        break;
      }
    }
  }
}

void XmlNode::children_by_name(std::span<const std::string_view> names, std::span<std::vector<XmlNode>> out) const {
  for (auto& list : out) list.clear();
  const std::size_t wanted = std::min(names.size(), out.size());
  if (node_ == nullptr || wanted == 0) return;
  for (pugi::xml_node c = as_node(node_).first_child(); c; c = c.next_sibling()) {
    const char* stored = c.name();
    if (stored[0] == '\0') continue;  // text, and every other node without a name
    for (std::size_t k = 0; k < wanted; ++k) {
      if (same_name(stored, names[k])) {
        out[k].push_back(XmlNode(c.internal_object()));
        break;
      }
    }
  }
}

std::string XmlNode::inner_text() const {
  std::string out;
  inner_text_to(out);
  return out;
}

// The reader keeps the run of text an element starts with as the element's own value (see
// parse_options), so every node's value is text of its own: an element's comes before all of
// its children, and the tree holds no other values (no comments, declarations or processing
// instructions are kept).
void XmlNode::inner_text_to(std::string& out) const {
  out.clear();
  if (node_ == nullptr) return;
  const pugi::xml_node root = as_node(node_);
  out.assign(root.value());  // most elements of a feed have no children besides
  pugi::xml_node n = root.first_child();
  while (n) {
    out += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    if (!n || n == root) break;
    n = n.next_sibling();
  }
}

// --- XmlDocument ------------------------------------------------------------------------------

namespace {

// The reader's options for `text`. Resolving references and turning line ends into '\n' change
// nothing in a text without '&' or '\r', and the reader converts every run of text faster with
// them off (a feed seldom holds either). The scan of the whole text has met every '&' the reader
// would resolve (in text and attribute values: not in comments, CDATA, processing instructions
// or the document type), so only line ends need a look of their own.
//
// The run of text an element starts with is kept as the element's own value rather than as a
// node of its own: most elements of a feed hold one run of text and nothing else, and the
// reader builds a third fewer nodes.
unsigned parse_options(std::string_view text, const MarkupScan& scan) {
  unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_embed_pcdata;
  const bool references = scan.whole ? scan.references : text.find('&') != std::string_view::npos;
  if (!references) options &= ~pugi::parse_escapes;
  if (text.find('\r') == std::string_view::npos) options &= ~pugi::parse_eol;
  return options;
}

}  // namespace

struct XmlDocument::Impl {
  pugi::xml_document doc;
  // The text the tree was read from: the reader parses it in place, so names and values point
  // into it. Its storage is kept from one read to the next.
  std::string text;
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::root() const { return impl_ ? XmlNode(impl_->doc.internal_object()) : XmlNode(); }

std::optional<XmlDocument> XmlDocument::parse(std::string_view text, std::string* error) {
  XmlDocument doc;
  if (!doc.read(text, error)) return std::nullopt;
  return doc;
}

bool XmlDocument::read(std::string_view text, std::string* error) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  Impl& impl = *impl_;
  // A refused text leaves the document empty, not holding the tree of the one before (the
  // reader empties it itself before it reads).
  auto fail = [&](std::string why) {
    impl.doc.reset();
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  // XML has no NUL character, and the reader would stop at one; refusing it keeps what the
  // depth scan sees and what the reader builds the same text.
  if (text.find('\0') != std::string_view::npos) return fail("NUL character in document");
  const MarkupScan scan = scan_markup(text, kMaxDepth, kMaxElements);
  if (scan.deepest > kMaxDepth) {
    return fail("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  if (scan.elements > kMaxElements) return fail("more than " + std::to_string(kMaxElements) + " elements");
  if (!scan.error.empty()) return fail(scan.error);
  impl.text.assign(text);
  // UTF-8 is forced so the reader never converts the text into something the scan did not see;
  // white-space-only text is kept because inner text is used untrimmed.
  const pugi::xml_parse_result result =
      impl.doc.load_buffer_inplace(impl.text.data(), impl.text.size(), parse_options(text, scan), pugi::encoding_utf8);
  if (!result) {
    return fail(std::string(result.description()) + " at offset " + std::to_string(result.offset));
  }
  if (std::string fault = check_tree(impl.doc); !fault.empty()) return fail(std::move(fault));
  return true;
}

}  // namespace pitlane
