#pragma once
// A thin XML reader for documents that come from outside (the promotion feed): parse a text,
// select element nodes by a relative path, read attributes, first child elements by name and
// inner text. Names are matched exactly and case-sensitively.
//
// Lifetime: an XmlNode points into its XmlDocument and must not outlive it (or a move of it:
// moving a document keeps its nodes valid, destroying it does not), nor the next read() into it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pitlane {

class XmlNode {
 public:
  XmlNode() = default;

  // False for the empty node (a child that does not exist).
  [[nodiscard]] explicit operator bool() const { return node_ != nullptr; }

  // The element's name; empty for the document node and the empty node.
  [[nodiscard]] std::string name() const;
  // Elements reached from this node by a relative path of element names separated by '/'
  // ("games/game"), in document order. A path that is not valid yields no nodes.
  [[nodiscard]] std::vector<XmlNode> select_nodes(std::string_view path) const;
  // The attribute's value with entities resolved, or nullopt when the element has none of
  // that name.
  [[nodiscard]] std::optional<std::string> attribute(std::string_view name) const;
  // The same without a copy: the view points into the document and lives as long as it.
  [[nodiscard]] std::optional<std::string_view> attribute_view(std::string_view name) const;
  // The first child element of that name, or the empty node.
  [[nodiscard]] XmlNode child(std::string_view name) const;
  // The same for a terminated name (a literal): the reader looks it up itself, cheaper than a
  // walk out here that asks for each child's name.
  [[nodiscard]] XmlNode child(const char* name) const;
  // For each of `names`, the first child element of that name (or the empty node) into the
  // same place of `out`, in one pass over the children.
  void children(std::span<const std::string_view> names, std::span<XmlNode> out) const;
  // For each of `names`, every child element of that name, in document order, into the same
  // place of `out` (replacing what it held and reusing its storage), in one pass over the
  // children. A name that is empty or holds a NUL matches nothing.
  void children_by_name(std::span<const std::string_view> names, std::span<std::vector<XmlNode>> out) const;
  // All character data inside the node (text and CDATA of every descendant), markup removed,
  // concatenated in document order, entities resolved, nothing trimmed.
  [[nodiscard]] std::string inner_text() const;
  // The same into `out`, replacing what it held and reusing its storage.
  void inner_text_to(std::string& out) const;

 private:
  friend class XmlDocument;
  explicit XmlNode(void* node) : node_(node) {}
  void* node_ = nullptr;  // the reader's node, kept opaque so no header sees the library
};

class XmlDocument {
 public:
  // Deepest element nesting accepted; the check runs over the text before any tree is built,
  // so a hostile document cannot make building or freeing the tree recurse without bound.
  static constexpr int kMaxDepth = 64;
  // Most elements accepted. Building the tree costs the main thread time per element: 1 MiB of
  // "<a/>" is a quarter of a million of them. A feed of 4,000 entries holds 16,000.
  static constexpr int kMaxElements = 1 << 16;

  // An empty document: its root has no children.
  XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  // nullopt when `text` is not a well-formed document, nests elements deeper than kMaxDepth or
  // holds more than kMaxElements; `error`, when given, then receives a description. Linear in
  // the text, whatever it holds.
  [[nodiscard]] static std::optional<XmlDocument> parse(std::string_view text, std::string* error = nullptr);
  // The same into this document, replacing what it held: false (and the document empty) when
  // `text` is refused. Every node of the earlier text is invalid afterwards. The document keeps
  // its own copy of the text and its storage between reads (and the library's last page of nodes
  // is kept for the next read on the thread), so reading a feed of a few entries again and again
  // allocates nothing; `text` itself is never written.
  bool read(std::string_view text, std::string* error = nullptr);

  // The document node (the parent of the document element); the empty node for a document
  // moved from.
  [[nodiscard]] XmlNode root() const;
  [[nodiscard]] std::vector<XmlNode> select_nodes(std::string_view path) const { return root().select_nodes(path); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The depth of element nesting in `text` as a scan of its markup sees it (comments, CDATA,
// processing instructions, the document type declaration and quoted attribute values skipped).
// Exposed for tests; parse() uses it.
[[nodiscard]] int xml_nesting_depth(std::string_view text);

// A signed 16-bit decimal number: optional white space, an optional sign, decimal digits,
// optional white space; -32768 to 32767. nullopt for anything else (empty, out of range, other
// characters, white space between the sign and the digits).
[[nodiscard]] std::optional<std::int16_t> parse_int16(std::string_view text);

}  // namespace pitlane
