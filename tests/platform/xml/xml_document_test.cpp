/*
 * Pins down what the XML reader accepts, refuses and hands back. The tests parse a literal, walk
 * from root() or select_nodes() to a node and compare its attributes and text; refusal tests look
 * at the error as well. A document owns its text and tree, and nodes are handles into that tree:
 * they outlive a move of the document, while a new read() replaces the tree. The reuse and thread
 * tests therefore keep older documents alive and compare them again after later reads. The integer
 * table at the top needs no document.
 */
#include "platform/xml/xml_document.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace pitlane {
namespace {

struct Int16Case {
  const char* text;
  std::optional<std::int16_t> expected;
};

// The rule behind the table: white space around the number is skipped, one sign may come first,
// then there must be digits and nothing else, and the value must fit -32768 to 32767. Range is
// judged by value, not by length, so a long run of zeros before 32767 passes while 32768 does not.
// A refusal is nullopt and cannot be mistaken for a parsed 0.
TEST(ParseInt16, ConversionTable) {
  const Int16Case cases[] = {
      {"3", 3},
      {"0", 0},
      {"-0", 0},
      {"+7", 7},
      {" 12", 12},
      {"12 ", 12},
      {" \t\r\n+12\n\t ", 12},
      {"\v5\f", 5},
      {"0003", 3},
      {"000000000000000000000032767", 32767},
      {"32767", 32767},
      {"-32768", -32768},
      {"32768", std::nullopt},
      {"-32769", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"- 3", std::nullopt},
      {"+-3", std::nullopt},
      {"--3", std::nullopt},
      {"3 4", std::nullopt},
      {"3a", std::nullopt},
      {"a3", std::nullopt},
      {"3.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"1,000", std::nullopt},
      {"\xc2\xa0"
       "7",
       std::nullopt},                  // no-break space is not white space here
      {"\xef\xbc\x93", std::nullopt},  // full-width digit three
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_int16(c.text), c.expected) << '"' << c.text << '"';
  }
}

// Reports a refusal as a test failure but lets the test go on: the caller then gets a document
// with a single element named empty, so a refused result is not dereferenced and later lookups
// find nothing. Meant for texts that have to parse.
XmlDocument parse_ok(std::string_view text) {
  std::string error;
  auto doc = XmlDocument::parse(text, &error);
  EXPECT_TRUE(doc) << error << "\n" << text;
  if (!doc) return std::move(*XmlDocument::parse("<empty/>"));
  return std::move(*doc);
}

TEST(XmlDocument, SelectsByRelativePathInDocumentOrder) {
  const XmlDocument doc = parse_ok(
      "<games><count id='1'/><game id='a'/><other><game id='nested'/></other>"
      "<count id='2'/><game id='b'/><Game id='case'/></games>");
  auto games = doc.select_nodes("games/game");
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].attribute("id"), "a");
  EXPECT_EQ(games[1].attribute("id"), "b");
  auto counts = doc.select_nodes("games/count");
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[1].attribute("id"), "2");
  EXPECT_EQ(games[0].name(), "game");
  EXPECT_EQ(doc.select_nodes("games/other/game").size(), 1u);
  // A path starts above the document element, so game alone matches nothing although games has two
  // such children. An empty path or an empty step selects nothing either, instead of matching
  // everything.
  EXPECT_TRUE(doc.select_nodes("game").empty());
  EXPECT_TRUE(doc.select_nodes("").empty());
  EXPECT_TRUE(doc.select_nodes("games//game").empty());
  // The explicit length of 11 keeps the NUL in the view. Built from the bare literal, the view
  // would end at the NUL, and the next line's path would become games/game, which does match.
  EXPECT_TRUE(doc.select_nodes(std::string_view("games\0/game", 11)).empty()) << "a NUL is no end of a name";
  EXPECT_TRUE(doc.select_nodes(std::string_view("games/game\0", 11)).empty());
}

TEST(XmlDocument, OtherDocumentElementYieldsNoNodes) {
  const XmlDocument doc = parse_ok("<feed><game id='1'/></feed>");
  EXPECT_TRUE(doc.select_nodes("games/game").empty());
}

TEST(XmlDocument, AttributesAndChildren) {
  const XmlDocument doc = parse_ok(
      "<games><game id=' 2 ' ID='x' note='a &amp; b &lt;c&gt; &#65;'>"
      "<promoText>first</promoText><promoText>second</promoText><Link>l</Link></game></games>");
  const XmlNode game = doc.select_nodes("games/game").at(0);
  EXPECT_EQ(game.attribute("id"), " 2 ");
  EXPECT_EQ(game.attribute("ID"), "x");
  EXPECT_EQ(game.attribute("note"), "a & b <c> A");
  EXPECT_EQ(game.attribute("missing"), std::nullopt);
  EXPECT_EQ(game.child("promoText").inner_text(), "first");
  // A missing child is an empty node, not an error: it tests false, its text is empty and its
  // attributes are absent, so lookups can be chained without a check in between.
  EXPECT_FALSE(game.child("thumbURL"));
  EXPECT_FALSE(game.child("link")) << "names are case-sensitive";
  EXPECT_EQ(game.child("thumbURL").inner_text(), "");
  EXPECT_EQ(game.child("thumbURL").attribute("id"), std::nullopt);
  // The copy-free read agrees with the copy, and a name holding NUL matches nothing stored.
  for (const char* name : {"id", "ID", "note", "missing"}) {
    const auto view = game.attribute_view(name);
    const auto copy = game.attribute(name);
    ASSERT_EQ(view.has_value(), copy.has_value()) << name;
    if (view) {
      EXPECT_EQ(*view, *copy) << name;
    }
  }
  EXPECT_EQ(game.attribute_view(std::string_view("id\0x", 4)), std::nullopt);
  EXPECT_FALSE(game.child(std::string_view("Link\0", 5)));
  EXPECT_FALSE(game.child(""));
}

TEST(XmlDocument, ChildrenFindsTheFirstOfEachNameInOnePass) {
  const XmlDocument doc = parse_ok(
      "<g> <Link>l1</Link><?pi x?><promoText>p1</promoText>text<promoText>p2</promoText>"
      "<Link>l2</Link><inner><thumbURL>deep</thumbURL></inner></g>");
  const XmlNode g = doc.root().child("g");
  const std::array<std::string_view, 5> names = {"promoText", "thumbURL", "Link", "pi", ""};
  std::array<XmlNode, 5> found;
  // Results are matched by position: found[k] belongs to names[k]. With g in each place
  // beforehand, a place the call skipped would show up as a non-empty node, which matters for the
  // three names that have no element child here.
  found.fill(g);  // whatever was there before is replaced
  g.children(names, found);
  EXPECT_EQ(found[0].inner_text(), "p1") << "the first of a name, not the last";
  EXPECT_FALSE(found[1]) << "a grandchild is not a child";
  EXPECT_EQ(found[2].inner_text(), "l1") << "the order of the names is not the document's";
  EXPECT_FALSE(found[3]) << "a processing instruction is not an element";
  EXPECT_FALSE(found[4]) << "text is not an element";
  for (std::size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(static_cast<bool>(found[k]), static_cast<bool>(g.child(names[k]))) << names[k];
    // A terminated name finds the very same node as its view.
    const std::string terminated(names[k]);
    EXPECT_EQ(g.child(terminated.c_str()).inner_text(), g.child(names[k]).inner_text()) << names[k];
    EXPECT_EQ(static_cast<bool>(g.child(terminated.c_str())), static_cast<bool>(found[k])) << names[k];
  }
  EXPECT_FALSE(XmlNode().child("g"));
  EXPECT_FALSE(g.child(static_cast<const char*>(nullptr)));
  // Fewer places than names: only the places given are filled.
  std::array<XmlNode, 1> one;
  g.children(names, one);
  EXPECT_EQ(one[0].inner_text(), "p1");
  // The empty node has no children.
  std::array<XmlNode, 1> none = {g};
  XmlNode().children(names, none);
  EXPECT_FALSE(none[0]);
}

TEST(XmlDocument, ChildrenByNameGathersEveryChildOfEachNameInOnePass) {
  const XmlDocument doc = parse_ok(
      "<games>\n <game id='1'/><count id='9'/><?pi x?>text<game id='2'/><Game id='case'/>"
      "<inner><game id='deep'/></inner><count id='3'/><game id='4'/></games>");
  const XmlNode games = doc.root().child("games");
  const std::array<std::string_view, 4> names = {"count", "game", "pi", ""};
  std::array<std::vector<XmlNode>, 4> lists;
  // Each list starts with two stale nodes. A call that appended instead of replacing would put
  // them in front, and since games has no id of its own, the first list would read "?,?,9,3,"
  // instead of "9,3,".
  lists.fill({games, games});  // whatever was there before is replaced
  games.children_by_name(names, lists);
  auto ids = [](const std::vector<XmlNode>& nodes) {
    std::string out;
    for (const XmlNode& n : nodes) out += n.attribute("id").value_or("?") + ",";
    return out;
  };
  EXPECT_EQ(ids(lists[0]), "9,3,");
  EXPECT_EQ(ids(lists[1]), "1,2,4,") << "document order, no grandchildren, names case-sensitive";
  EXPECT_TRUE(lists[2].empty()) << "a processing instruction is not an element";
  EXPECT_TRUE(lists[3].empty()) << "text is not an element";
  // The same as a path selection of each name.
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(ids(lists[k]), ids(doc.select_nodes("games/" + std::string(names[k])))) << names[k];
  }
  // A name holding a NUL matches nothing; fewer lists than names fill only those given.
  const std::array<std::string_view, 2> odd = {std::string_view("game\0", 5), "count"};
  std::array<std::vector<XmlNode>, 1> one = {std::vector<XmlNode>{games}};
  games.children_by_name(odd, one);
  EXPECT_TRUE(one[0].empty());
  // The empty node has no children, and empties the lists all the same.
  std::array<std::vector<XmlNode>, 1> none = {std::vector<XmlNode>{games}};
  XmlNode().children_by_name(names, none);
  EXPECT_TRUE(none[0].empty());
}

// Whether a text holds a reference or a carriage return anywhere changes how it is read; what
// is read must not change with it, wherever in the document they are.
TEST(XmlDocument, ReferencesAndLineEndsReadTheSameWhereverTheyAre) {
  // The expected values follow XML's own normalisation. In an attribute a tab or line end becomes
  // a space, and \r\n becomes one space, not two. In text and CDATA, \r\n and a lone \r each
  // become \n, so one\r\ntwo\rthree comes back with two line feeds. A reference inside CDATA is
  // left as written, character for character.
  struct Case {
    const char* name;
    const char* xml;
    const char* attribute;
    const char* text;
  } cases[] = {
      {"neither", "<t a='x\ty\nz'>one\ntwo</t>", "x y z", "one\ntwo"},
      {"reference_only_in_a_comment", "<t a='x\ty'>one<!-- &amp; --></t>", "x y", "one"},
      {"reference_only_in_text", "<t a='x\ty'>&lt;one&gt;</t>", "x y", "<one>"},
      {"reference_only_in_an_attribute", "<t a='&quot;x&#x41;&quot;'>b</t>", "\"xA\"", "b"},
      {"carriage_return_only_in_cdata", "<t a='x'><![CDATA[a\r\nb]]></t>", "x", "a\nb"},
      {"carriage_return_only_in_text", "<t a='x\ty'>one\r\ntwo\rthree</t>", "x y", "one\ntwo\nthree"},
      {"carriage_return_only_in_an_attribute", "<t a='x\r\ny'>one</t>", "x y", "one"},
      {"carriage_return_only_in_a_comment", "<t a='x'>one<!-- \r --></t>", "x", "one"},
      {"both", "<t a='&amp;\r'>&amp;\r\n</t>", "& ", "&\n"},
      {"cdata_keeps_references", "<t a='x'><![CDATA[&amp;]]>\r\n</t>", "x", "&amp;\n"},
      {"reference_only_in_a_processing_instruction", "<t a='x'><?pi &amp;?>one</t>", "x", "one"},
      {"reference_only_in_the_document_type", "<!DOCTYPE t [<!ENTITY e '&amp;'>]><t a='x'>one</t>", "x", "one"},
      {"reference_only_in_the_last_text", "<t a='x'>one<u/>two&amp;</t>", "x", "onetwo&"},
  };
  for (const auto& c : cases) {
    const XmlDocument doc = parse_ok(c.xml);
    const XmlNode t = doc.root().child("t");
    EXPECT_EQ(t.attribute("a"), c.attribute) << c.name;
    EXPECT_EQ(t.inner_text(), c.text) << c.name;
  }
}

// Documents read one after another, some kept alive, some refused, some large: each reads its
// own text, and a document still alive is never touched by the ones read after it.
TEST(XmlDocument, DocumentsReadInTurnKeepTheirOwnTexts) {
  const std::string large(100 * 1024, 'x');
  struct Step {
    std::string xml;
    bool accepted;
    std::string text;
  };
  // The order matters: short texts follow longer ones, refusals and the large one, so bytes left
  // over from an earlier read would show up as extra text. The empty text of a refused step is not
  // compared.
  const std::vector<Step> steps = {
      {"<t>first</t>", true, "first"},
      {"<t>second, longer than the first</t>", true, "second, longer than the first"},
      {"<t>&bogus;</t>", false, ""},
      {"<t>3</t>", true, "3"},
      {"<t>" + large + "</t>", true, large},
      {"<t>after a large one</t>", true, "after a large one"},
      {"<t><u/>", false, ""},
      {"<t>last</t>", true, "last"},
  };
  std::vector<XmlDocument> alive;
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    auto doc = XmlDocument::parse(steps[k].xml);
    ASSERT_EQ(doc.has_value(), steps[k].accepted) << k;
    if (!doc) continue;
    EXPECT_EQ(doc->root().child("t").inner_text(), steps[k].text) << k;
    // Picks steps 0, 3 and 6, but 6 is refused and skipped by the continue above. That leaves
    // "first" and "3" alive, hence the count of 2 below, and "3" has to survive the large text
    // read right after it.
    if (k % 3 == 0) {
      alive.push_back(std::move(*doc));  // kept past the reads that follow
      expected.push_back(steps[k].text);
    }
  }
  ASSERT_EQ(alive.size(), 2u);
  for (std::size_t k = 0; k < alive.size(); ++k) {
    EXPECT_EQ(alive[k].root().child("t").inner_text(), expected[k]) << k;
  }
}

// One document read again and again, as a presenter does with each download: each read holds
// its own text only, a refused one leaves the document empty (no node of the read before), and
// the caller's text is never written, though the reader works in place.
TEST(XmlDocument, OneDocumentReadInTurn) {
  const std::string large = "<t>" + std::string(50 * 1024, 'y') + "</t>";
  struct Step {
    const char* name;
    std::string xml;
    bool accepted;
    const char* error;  // the start of the refusal
    std::string text;   // of "t"
  };
  // The large text loses 3 characters of opening tag and 4 of closing tag, hence size() - 7. The
  // length of 8 in the nul step counts the NUL itself, at which a plain literal would end. The
  // four refusals have different messages, which tells which check stopped the text.
  const std::vector<Step> steps = {
      {"first", "<t a='1'>one &amp; two\r\n</t>", true, "", "one & two\n"},
      {"large", large, true, "", large.substr(3, large.size() - 7)},
      {"refused_by_the_scan", "<t a='1' a='2'>kept?</t>", false, "attribute a given twice", ""},
      {"short_after_a_refusal", "<t>3</t>", true, "", "3"},
      {"refused_by_the_reader", "<t><u></t>", false, "Start-end tags mismatch", ""},
      {"refused_by_the_tree_check", "<t/><t/>", false, "more than one document element", ""},
      {"nul", std::string("<t>\0</t>", 8), false, "NUL character", ""},
      {"last", "<t>&lt;last&gt;</t>", true, "", "<last>"},
  };
  XmlDocument doc;
  EXPECT_FALSE(doc.root().child("t")) << "a new document is empty";
  for (const Step& step : steps) {
    const std::string before = step.xml;
    // Starts out non-empty, so a refusal that left the string alone would fail the prefix check
    // below.
    std::string error = "left from before";
    const bool accepted = doc.read(step.xml, &error);
    EXPECT_EQ(step.xml, before) << step.name << ": the caller's text was written";
    ASSERT_EQ(accepted, step.accepted) << step.name << ": " << error;
    if (accepted) {
      EXPECT_EQ(doc.root().child("t").inner_text(), step.text) << step.name;
      EXPECT_EQ(doc.select_nodes("t").size(), 1u) << step.name;
    } else {
      EXPECT_EQ(error.rfind(step.error, 0), 0u) << step.name << ": " << error;
      EXPECT_FALSE(doc.root().child("t")) << step.name << ": the earlier tree is still there";
      EXPECT_TRUE(doc.select_nodes("t").empty()) << step.name;
      EXPECT_EQ(doc.root().inner_text(), "") << step.name;
    }
  }
  // The text goes on being read from the document's own copy once the caller's is gone.
  {
    std::string transient = "<t>from a text since freed</t>";
    ASSERT_TRUE(doc.read(transient));
    // Overwrites the buffer at its own size before the string is destroyed, so a document still
    // pointing into the caller's text would read x characters, whatever the freed memory holds
    // later.
    transient.assign(transient.size(), 'x');
  }
  EXPECT_EQ(doc.root().child("t").inner_text(), "from a text since freed");
}

// The library's pages are kept for the next read on the same thread: documents read in turn on
// several threads at once, some holding many pages, each keep their own tree.
TEST(XmlDocument, DocumentsReadInTurnOnSeveralThreads) {
  // Writes thread and round into each entry, such as 2:5 for thread 2 in round 5, so a node from
  // another thread's read or an earlier one is recognised by its text.
  auto feed = [](int thread, int round, int entries) {
    std::string s = "<games>";
    for (int e = 0; e < entries; ++e) {
      s += "<game id='" + std::to_string(e) + "'><promoText>" + std::to_string(thread) + ":" + std::to_string(round) +
           "</promoText></game>";
    }
    return s + "</games>";
  };
  std::vector<std::thread> threads;
  // One counter per thread, created before the threads start and written by its own thread alone,
  // so no lock is needed. The counters are read after the joins.
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::array<XmlDocument, 2> docs;
      std::array<std::string, 2> expected;
      for (int round = 0; round < 60; ++round) {
        // Even rounds read into docs[0] and odd ones into docs[1], so the other document still
        // holds the round before. Both are compared after each read: after round 5, docs[1] must
        // say round 5 and docs[0] round 4.
        const std::size_t k = static_cast<std::size_t>(round % 2);
        const int entries = round % 7 == 0 ? 2000 : 3;  // now and then a document of many pages
        if (!docs[k].read(feed(t, round, entries))) ++faults[static_cast<std::size_t>(t)];
        expected[k] = std::to_string(t) + ":" + std::to_string(round);
        // Round 0 is not compared, because docs[1] has read nothing yet. Rounds 0, 7, 14 and so on
        // load 2000 entries, and as 7 is odd these large reads fall on the two documents by turns.
        for (std::size_t d = 0; d < docs.size() && round > 0; ++d) {
          const auto games = docs[d].select_nodes("games/game");
          // Looks at the last entry, so the far end of a large tree is checked too. The empty test
          // has to come first, since back() on an empty vector is undefined.
          if (games.empty() || games.back().child("promoText").inner_text() != expected[d]) {
            ++faults[static_cast<std::size_t>(t)];
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(4, 0));
}

TEST(XmlDocument, MovedFromDocumentIsEmptyAndReadsAgain) {
  XmlDocument doc;
  ASSERT_TRUE(doc.read("<t>moved</t>"));
  // This node is taken before the move, so reading it afterwards shows that the tree changed owner
  // and stayed in place.
  const XmlNode t = doc.root().child("t");
  XmlDocument moved = std::move(doc);
  EXPECT_EQ(t.inner_text(), "moved") << "nodes follow the tree";
  EXPECT_EQ(moved.root().child("t").inner_text(), "moved");
  EXPECT_FALSE(doc.root());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move): what is tested
  EXPECT_TRUE(doc.select_nodes("t").empty());
  ASSERT_TRUE(doc.read("<t>again</t>"));
  EXPECT_EQ(doc.root().child("t").inner_text(), "again");
  EXPECT_EQ(moved.root().child("t").inner_text(), "moved") << "a read into the old one leaves the new one be";
}

// Text is gathered from the whole subtree in document order, with tags, comments and processing
// instructions left out and nothing trimmed. In the case that expects "abc de", the pieces are a,
// b, c, then " d" and "e" from either side of a comment.
TEST(XmlDocument, InnerTextKeepsEverythingButMarkup) {
  struct Case {
    const char* xml;
    const char* text;
  } cases[] = {
      {"<t>plain</t>", "plain"},
      {"<t>  padded \n line </t>", "  padded \n line "},
      {"<t>   </t>", "   "},
      {"<t></t>", ""},
      {"<t/>", ""},
      {"<t>Fish &amp; Chips &quot;&apos;&#x263A;</t>", "Fish & Chips \"'\xe2\x98\xba"},
      {"<t>a<b>b<c>c</c></b> d<!-- no -->e<?pi no?></t>", "abc de"},
      {"<t><![CDATA[<raw> & ]]>x</t>", "<raw> & x"},
      {"<t>one\r\ntwo</t>", "one\ntwo"},  // line ends are normalised by XML itself
      // The run an element starts with, wherever the rest of its text is.
      {"<t><!-- c -->x<b/>y</t>", "xy"},
      {"<t><?pi?> x <b>in</b></t>", " x in"},
      {"<t><![CDATA[a]]>b<c>d<e/>f</c>g</t>", "abdfg"},
      {"<t><b/>after</t>", "after"},
      {"<t><b>1</b><b>2</b>3<b>4<c>5</c>6</b></t>", "123456"},
  };
  for (const auto& c : cases) {
    const XmlDocument doc = parse_ok(c.xml);
    EXPECT_EQ(doc.root().child("t").inner_text(), c.text) << c.xml;
    // Holds a long value first, because inner_text_to() has to replace the string. A call that
    // appended or left a tail would fail here, even for the cases whose text is empty.
    std::string reused = "an earlier, longer value that must not survive";
    doc.root().child("t").inner_text_to(reused);
    EXPECT_EQ(reused, c.text) << c.xml;
  }
}

// The views are built explicitly because one text holds a NUL and needs its length of 8. Some
// texts have balanced tags and are refused for their content: the character numbers 0 and D800 are
// not characters XML allows, and a document must have exactly one document element.
TEST(XmlDocument, MalformedTextIsAParseFailure) {
  for (std::string_view text :
       {std::string_view{""}, std::string_view{"   "}, std::string_view{"<games>"}, std::string_view{"<games></game>"},
        std::string_view{"<games><game id='1></games>"}, std::string_view{"not xml"}, std::string_view{"<a>\0</a>", 8},
        std::string_view{"<games><!-- unterminated </games>"},
        // Faults the reader alone would let through.
        std::string_view{"<games>&nbsp;</games>"}, std::string_view{"<games>AT&T</games>"},
        std::string_view{"<games a='&unknown;'/>"}, std::string_view{"<games>&#0;</games>"},
        std::string_view{"<games>&#xD800;</games>"}, std::string_view{"<games a='<'/>"},
        std::string_view{"<games a='1' a='2'/>"}, std::string_view{"<games/><games/>"},
        std::string_view{"<games/>trailing"}, std::string_view{"<!-- only a comment -->"}}) {
    std::string error;
    EXPECT_FALSE(XmlDocument::parse(text, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

// Builds depth elements one inside the other. With self_closing_leaf the innermost one is a
// self-closing tag that counts towards the depth, so 3 gives two opening tags, the leaf and two
// closing tags.
std::string nested(int depth, bool self_closing_leaf = false) {
  std::string s;
  for (int i = 0; i < depth - (self_closing_leaf ? 1 : 0); ++i) s += "<a>";
  if (self_closing_leaf) s += "<a/>";
  for (int i = 0; i < depth - (self_closing_leaf ? 1 : 0); ++i) s += "</a>";
  return s;
}

// A byte order mark, an XML declaration and line ends around the document element are accepted
// too. References come back as UTF-8: the numbers 65 and hexadecimal 42 are A and B, and 1F600
// takes four bytes.
TEST(XmlDocument, PredefinedEntitiesAndCharacterReferencesAreAccepted) {
  const XmlDocument doc = parse_ok(
      "\xef\xbb\xbf<?xml version='1.0'?>\n<games a='&quot;&#x1F600;'>&lt;&gt;&amp;&apos;&#65;&#x42;</games>\n");
  EXPECT_EQ(doc.root().child("games").inner_text(), "<>&'AB");
  EXPECT_EQ(doc.root().child("games").attribute("a"), "\"\xf0\x9f\x98\x80");
}

// The limit is inclusive: kMaxDepth levels pass and one more is refused. The self-closing variants
// are tried on both sides of it because such a leaf opens no level of its own, and a check made at
// opening tags alone would let it sit one level too deep.
TEST(XmlDocument, NestingDepthLimit) {
  EXPECT_TRUE(XmlDocument::parse(nested(XmlDocument::kMaxDepth)));
  EXPECT_TRUE(XmlDocument::parse(nested(XmlDocument::kMaxDepth, true)));
  std::string error;
  EXPECT_FALSE(XmlDocument::parse(nested(XmlDocument::kMaxDepth + 1), &error));
  EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;
  EXPECT_FALSE(XmlDocument::parse(nested(XmlDocument::kMaxDepth + 1, true)));
  // Far too deep to build (and free) as a tree: refused by the scan alone.
  std::string hostile;
  for (int i = 0; i < 300000; ++i) hostile += "<a>";
  EXPECT_FALSE(XmlDocument::parse(hostile));
  EXPECT_FALSE(XmlDocument::parse(nested(200000)));
}

TEST(XmlDocument, ElementCountLimit) {
  // Counts the document element itself: the loop starts at 1, so n = 3 gives games and two
  // children.
  auto elements = [](int n) {
    std::string s = "<games>";
    for (int i = 1; i < n; ++i) s += "<a/>";
    return s + "</games>";
  };
  EXPECT_TRUE(XmlDocument::parse(elements(XmlDocument::kMaxElements)));
  std::string error;
  EXPECT_FALSE(XmlDocument::parse(elements(XmlDocument::kMaxElements + 1), &error));
  EXPECT_EQ(error, "more than 65536 elements");
  // Elements inside comments and CDATA are text, not elements.
  std::string hidden = "<games><!--" + elements(XmlDocument::kMaxElements + 1) + "--></games>";
  EXPECT_TRUE(XmlDocument::parse(hidden));
}

// Attributes given twice are found however many an element holds, and only real twins count.
TEST(XmlDocument, AttributesGivenTwice) {
  // Gives n differently named attributes, from a0 upwards, and puts extra behind them. With n =
  // 5000 and a0 repeated in extra, the twins lie at the two ends of the tag.
  auto many = [](int n, const std::string& extra) {
    std::string s = "<games";
    for (int i = 0; i < n; ++i) s += " a" + std::to_string(i) + "='v'";
    return s + extra + "/>";
  };
  struct Case {
    const char* name;
    std::string text;
    const char* twice;  // nullptr: accepted
  } cases[] = {
      {"two, side by side", "<g a='1' a='2'/>", "a"},
      {"two, spaced around '='", "<g a = \"1\"\tb='x' a\n=\n'2'/>", "a"},
      {"no space between values", "<g a='1'a='2'/>", "a"},
      {"names that share a start", "<g id='1' i='2' idd='3'/>", nullptr},
      {"quotes inside values", "<g a=\"it's\" b='say \"a\"' c='3'/>", nullptr},
      {"many, all different", many(5000, ""), nullptr},
      {"many, the last repeats the first", many(5000, " a0='w'"), "a0"},
      {"many, two in the middle", many(3000, " a1500='w'"), "a1500"},
      {"twins on different elements", "<g a='1'><h a='2'/></g>", nullptr},
  };
  for (const auto& c : cases) {
    std::string error;
    const bool parsed = XmlDocument::parse(c.text, &error).has_value();
    if (c.twice == nullptr) {
      EXPECT_TRUE(parsed) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(parsed) << c.name;
      EXPECT_EQ(error.rfind(std::string("attribute ") + c.twice + " given twice", 0), 0u) << c.name << ": " << error;
    }
  }
}

// Runs of plain bytes are skipped many at a time: a fault is still found at its exact place,
// wherever it falls in a run, in text, in attribute values and in tags.
TEST(XmlDocument, FaultsAreFoundAtTheirOffsetWhateverTheRunBeforeThem) {
  // Lengths 0 to 40 move the fault along one byte at a time, so a scan that steps 8, 16 or 32
  // bytes meets it at each place within a step.
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string run(n, 'x');
    // Offsets count from the start of the text: 3 for the opening tag, or 6 up to the first byte
    // of the value, plus the run. With n = 5 the bogus reference is reported at 8. A repeated
    // attribute is reported at the start of its tag, so that offset stays 0 however long the run
    // is.
    struct Case {
      std::string text;
      std::string error;
    } cases[] = {
        {"<g>" + run + "&bogus;</g>", "undefined entity or bad character reference at offset " + std::to_string(3 + n)},
        {"<g a='" + run + "<'/>", "'<' in an attribute value at offset " + std::to_string(6 + n)},
        {"<g a=\"" + run + "&x;\"/>", "undefined entity or bad character reference at offset " + std::to_string(6 + n)},
        {"<g b='1' " + std::string(n, ' ') + "b = '2'/>", "attribute b given twice at offset 0"},
    };
    for (const auto& c : cases) {
      std::string error;
      EXPECT_FALSE(XmlDocument::parse(c.text, &error)) << c.text;
      EXPECT_EQ(error, c.error) << c.text;
    }
    // The same runs without a fault read, and keep their text.
    auto doc = XmlDocument::parse("<g a='" + run + "&amp;'>" + run + "&lt;</g>");
    ASSERT_TRUE(doc) << n;
    EXPECT_EQ(doc->root().child("g").inner_text(), run + "<");
    EXPECT_EQ(doc->root().child("g").attribute("a"), run + "&");
  }
}

// Depth is the largest number of elements open at once, a self-closing one included. Tag-like text
// in comments, CDATA, processing instructions, the document type or quoted values must not count.
// Nor may a quoted "/>" end its tag: in the third case that would close a before b is met and give
// 1 where 2 is right.
TEST(XmlDocument, DepthScanSeesOnlyRealElements) {
  struct Case {
    std::string text;
    int depth;
  } cases[] = {
      {"<a/>", 1},
      {"<a><b/><c><d/></c></a>", 3},
      {"<a x='/>' y=\">\"><b/></a>", 2},
      {"<a><!-- <b><c><d> --></a>", 1},
      {"<a><![CDATA[<b><c>]]></a>", 1},
      {"<?xml version='1.0'?><a><?pi <b><c> ?></a>", 1},
      {"<!DOCTYPE a [<!ENTITY e \"<b>\"> <!-- > --> <![IGNORE[ <c> ]]>]><a><b/></a>", 2},
      {"<a>" + std::string(100, '>') + "</a>", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xml_nesting_depth(c.text), c.depth) << c.text;
  }
  // Depth hidden where the scan must not count it leaves a document that parses.
  std::string deep_comment = "<games><!--" + nested(100) + "--><count id='1'/></games>";
  auto doc = XmlDocument::parse(deep_comment);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->select_nodes("games/count").size(), 1u);
}

TEST(XmlDocument, NodesStayValidWhenTheDocumentMoves) {
  auto doc = XmlDocument::parse("<games><game id='4'><promoText>hi</promoText></game></games>");
  ASSERT_TRUE(doc);
  auto nodes = doc->select_nodes("games/game");
  // Moves the document out of the optional; the nodes selected before now belong to the tree that
  // moved owns.
  XmlDocument moved = std::move(*doc);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].child("promoText").inner_text(), "hi");
}

}  // namespace
}  // namespace pitlane
