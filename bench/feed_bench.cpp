// Reading the promotion feed, which runs on the main thread: a frame waits for it.
//
// BM_ReadHostile: documents up to the 1 MiB body cap shaped to hit each check of the reader
// (one element with many attributes, many entity references, deep nesting, many entries, ...);
// each must read (or be refused) in well under a frame's budget.
// BM_ProcessFeed: a feed of N entries read, its nodes selected and every id converted, as a
// presenter does with each download (into the one document it keeps); BM_PugixmlOnly is the bare library on the same
// text, the reference for what the checks around it cost.

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <string_view>

#include "alloc_counter.h"
#include "platform/engine/runtime.h"
#include "platform/net/http_client.h"
#include "platform/xml/xml_document.h"
#include "promo/promo_feed.h"

namespace pitlane {
namespace {

constexpr std::size_t kCap = HttpClient::kFeedBodyCap;

// A presenter that keeps its picks to itself: nothing reaches the network.
class BenchPresenter : public PromoFeed {
 public:
  double pick = 0;
  int chosen = 0;
  double& pickGame() override { return pick; }

 protected:
  bool prepare() override { return true; }
  void entry_chosen() override { ++chosen; }
  std::string_view error_prefix() const override { return "BENCH ERROR: "; }
  std::string_view own_entry_text() const override { return "own entry"; }
};

std::string feed_of(int entries) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<games>\n  <count id=\"" + std::to_string(entries) + "\"/>\n";
  for (int i = 1; i <= entries; ++i) {
    const std::string n = std::to_string(i);
    s += "  <game id=\"" + n + "\"><promoText>Rally Ridge " + n +
         "</promoText><thumbURL>https://cdn.example.org/promo/" + n +
         ".png</thumbURL><Link>https://play.google.com/store/apps/details?id=com.other.game" + n + "</Link></game>\n";
  }
  return s + "</games>\n";
}

// Repeats `unit` between `head` and `tail` for as long as the whole stays within the cap.
std::string fill(std::string_view head, std::string_view unit, std::string_view tail) {
  std::string s(head);
  const std::size_t room = kCap - head.size() - tail.size();
  while (s.size() - head.size() + unit.size() <= room) s += unit;
  s += tail;
  return s;
}

std::string many_attributes() {
  std::string s = "<games><game id=\"1\"";
  for (int i = 0; s.size() + 40 < kCap; ++i) s += " a" + std::to_string(i) + "=\"v\"";
  return s + "/></games>";
}

std::string deep_then_wide() {
  // Nesting at the limit, over and over: every level of the tree is walked.
  std::string unit;
  for (int i = 0; i < XmlDocument::kMaxDepth - 1; ++i) unit += "<a>";
  for (int i = 0; i < XmlDocument::kMaxDepth - 1; ++i) unit += "</a>";
  return fill("<games>", unit, "</games>");
}

// At the nesting limit over and over, within the element limit: the deepest tree read.
std::string deep_within_the_element_limit() {
  std::string unit;
  for (int i = 0; i < XmlDocument::kMaxDepth - 1; ++i) unit += "<a>";
  for (int i = 0; i < XmlDocument::kMaxDepth - 1; ++i) unit += "</a>";
  std::string s = "<games>";
  for (int k = 0; k < (XmlDocument::kMaxElements - 1) / (XmlDocument::kMaxDepth - 1); ++k) s += unit;
  return s + "</games>";
}

std::string too_deep() { return fill("<games>", "<a>", ""); }

std::string entries_to_the_cap() {
  std::string s = feed_of(1);
  s.resize(s.size() - std::string_view("</games>\n").size());
  const std::string unit =
      "<game id=\"2\"><promoText>x</promoText><thumbURL>https://x/p.png</thumbURL><Link>https://x/</Link></game>\n";
  while (s.size() + unit.size() + 9 <= kCap) s += unit;
  return s + "</games>\n";
}

struct Shape {
  const char* name;
  std::string (*make)();
};

const Shape kShapes[] = {
    {"one_element_many_attributes", many_attributes},
    {"many_entity_references",
     [] { return fill("<games><game id=\"1\">", "&amp;&lt;&#x41;&#66;", "</game></games>"); }},
    {"many_ampersands_without_semicolon", [] { return fill("<games>", "&", "</games>"); }},
    {"many_references_in_attribute_values",
     [] { return fill("<games><game id=\"1\" t=\"", "&amp;&quot;", "\"/></games>"); }},
    {"deep_nesting_at_the_limit", deep_then_wide},
    {"deep_nesting_within_the_element_limit", deep_within_the_element_limit},
    {"many_small_elements", [] { return fill("<games>", "<a/>", "</games>"); }},
    {"nesting_beyond_the_limit", too_deep},
    {"many_entries", entries_to_the_cap},
    {"many_comments", [] { return fill("<games>", "<!-- c -->", "</games>"); }},
    {"unterminated_comment", [] { return fill("<games><!--", "-", ""); }},
    {"long_doctype", [] { return fill("<!DOCTYPE games [", "<!ENTITY e 'x'>", "]><games/>"); }},
};

void BM_ReadHostile(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  state.SetLabel(shape.name);
  const std::string text = shape.make();
  bool ok = false;
  for (auto _ : state) {
    auto doc = XmlDocument::parse(text);
    ok = doc.has_value();
    benchmark::DoNotOptimize(doc);
  }
  state.counters["accepted"] = ok ? 1 : 0;
  state.counters["KiB"] = static_cast<double>(text.size()) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadHostile)->DenseRange(0, static_cast<int>(std::size(kShapes)) - 1)->Unit(benchmark::kMillisecond);

void BM_ProcessFeed(benchmark::State& state) {
  const std::string text = feed_of(static_cast<int>(state.range(0)));
  RuntimeOptions options;
  options.memory_store = true;
  options.settings.set("app.identifier", "com.pitlane.game");
  Runtime runtime(std::move(options));
  auto& presenter = runtime.create_object("Bench").add_component<BenchPresenter>();
  if (!presenter.read_feed(text)) state.SkipWithError("the feed did not process");  // the storage, once
  const std::size_t before = bench::g_allocations;
  for (auto _ : state) {
    if (!presenter.read_feed(text)) {
      state.SkipWithError("the feed did not process");
      break;
    }
  }
  // Heap allocations per feed once the presenter has read one this large.
  state.counters["allocations"] = static_cast<double>(bench::g_allocations - before) /
                                  static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  benchmark::DoNotOptimize(presenter.chosen);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProcessFeed)->Arg(3)->Arg(30)->Arg(300)->Arg(4000);

// The selection and conversion alone, on a feed read once, for the other part of BM_ProcessFeed.
void BM_SelectFeed(benchmark::State& state) {
  const std::string text = feed_of(static_cast<int>(state.range(0)));
  RuntimeOptions options;
  options.memory_store = true;
  options.settings.set("app.identifier", "com.pitlane.game");
  Runtime runtime(std::move(options));
  auto& presenter = runtime.create_object("Bench").add_component<BenchPresenter>();
  XmlDocument doc;
  if (!doc.read(text)) state.SkipWithError("the feed did not read");
  for (auto _ : state) {
    if (!presenter.process_feed(doc)) {
      state.SkipWithError("the feed did not process");
      break;
    }
  }
  benchmark::DoNotOptimize(presenter.chosen);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SelectFeed)->Arg(3)->Arg(30)->Arg(300)->Arg(4000);

// The reading alone (the game's checks and the library, into one document kept), for the split
// of BM_ProcessFeed; BM_ParseFeed the same into a new document each time.
void BM_ReadFeed(benchmark::State& state) {
  const std::string text = feed_of(static_cast<int>(state.range(0)));
  XmlDocument doc;
  for (auto _ : state) {
    const bool ok = doc.read(text);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadFeed)->Arg(3)->Arg(30)->Arg(300)->Arg(4000);

void BM_ParseFeed(benchmark::State& state) {
  const std::string text = feed_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto doc = XmlDocument::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseFeed)->Arg(3)->Arg(30)->Arg(300)->Arg(4000);

void BM_PugixmlOnly(benchmark::State& state) {
  const std::string text = feed_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document doc;
    const auto result =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    benchmark::DoNotOptimize(result.status);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlOnly)->Arg(3)->Arg(30)->Arg(300)->Arg(4000);

}  // namespace
}  // namespace pitlane

BENCHMARK_MAIN();
