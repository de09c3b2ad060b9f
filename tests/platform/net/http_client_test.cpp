/*
 * Runs HttpClient against a small server on the loopback address. A request returns a Download at
 * once, the transfer goes on in a worker, and a later frame hands the outcome over, which is why
 * the tests run frames before they look at a result. They cover failures, size caps, redirects,
 * time limits, cancelling, shutdown and routines that wait for a download. Gated replies hold an
 * answer back until the test opens the gate, so the moment of arrival is under its control. The
 * last tests switch the client to waiting, where a frame blocks until the transfers have ended.
 */
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/engine/component.h"
#include "platform/engine/runtime.h"
#include "platform/net/picture_decoder.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace pitlane {
namespace {

using testing::ConnectionCounter;
using testing::LoopbackServer;
using testing::pump_until;
using testing::RefusingPort;
using testing::TempDir;
using testing::World;

class HttpClientTest : public ::testing::Test {
 protected:
  std::shared_ptr<Download> get(const std::string& path, std::size_t cap = HttpClient::kFeedBodyCap) {
    return http().http_get(server.url(path), cap);
  }
  HttpClient& http() { return world->service<HttpClient>(); }
  // Keeps running frames until the download is done or wall seconds of real time have gone, so a
  // download that never ends fails the test instead of hanging it.
  bool finish(const std::shared_ptr<Download>& d, double wall = 10.0) {
    return pump_until(
        world, [&] { return d->is_done(); }, wall);
  }

  // Declared first so it outlives the runtime, whose client may still hold transfers to it.
  LoopbackServer server;
  World world;
};

TEST_F(HttpClientTest, BodyArrivesAtALaterFrameWithProgressOne) {
  server.set_body("/feed.xml", "<games/>");
  auto d = get("/feed.xml");
  EXPECT_FALSE(d->is_done()) << "results are handed over at a frame, never inside http_get";
  EXPECT_LT(d->progress(), 1.0f);
  ASSERT_TRUE(finish(d));
  EXPECT_EQ(d->error(), "");
  EXPECT_EQ(d->status(), 200);
  EXPECT_EQ(d->body(), "<games/>");
  EXPECT_EQ(d->progress(), 1.0f);
  EXPECT_EQ(http().in_flight(), 0u);
}

// One bad answer and what the download must report for it. The cap belongs to the case, so the
// same body could pass in one and fail in another.
struct FailureCase {
  const char* name;
  LoopbackServer::Reply reply;
  std::size_t cap;
  const char* error_contains;  // empty: any non-empty description
  int status;                  // -1: not checked
};

class HttpFailureTest : public HttpClientTest, public ::testing::WithParamInterface<FailureCase> {};

// Builds a reply in one expression so that the case tables can hold it; only the status has to be
// given.
LoopbackServer::Reply with(int status, std::string body = "x", std::string location = {}, bool chunked = false) {
  LoopbackServer::Reply r;
  r.status = status;
  r.body = std::move(body);
  r.location = std::move(location);
  r.chunked = chunked;
  return r;
}

TEST_P(HttpFailureTest, ReportsAnErrorWithoutBodyOrFullProgress) {
  const FailureCase& c = GetParam();
  server.set("/r", c.reply);
  auto d = get("/r", c.cap);
  ASSERT_TRUE(finish(d));
  // Checked apart from the text below, because an empty error_contains is found in any string,
  // even an empty one.
  EXPECT_FALSE(d->error().empty());
  EXPECT_NE(d->error().find(c.error_contains), std::string::npos) << d->error();
  if (c.status >= 0) {
    EXPECT_EQ(d->status(), c.status);
  }
  EXPECT_EQ(d->body(), "") << "a failed download keeps no body";
  EXPECT_LT(d->progress(), 1.0f);
  EXPECT_FALSE(d->ok());
}

// The bodies over the cap exceed it by a single byte: 1025 against 1024, and (1 << 20) + 1 =
// 1048577 against 1048576. The first announces its length, so it can be refused early; a chunked
// one carries no length, so the excess shows only while the body is coming in.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpFailureTest,
    ::testing::Values(FailureCase{"not_found", with(404, "missing"), HttpClient::kFeedBodyCap, "HTTP 404", 404},
                      FailureCase{"server_error", with(503, "busy"), HttpClient::kFeedBodyCap, "HTTP 503", 503},
                      FailureCase{"redirect_to_file", with(302, "", "file:///etc/passwd"), HttpClient::kFeedBodyCap,
                                  "redirect to an unsupported URL (http and https only)", 302},
                      FailureCase{"redirect_to_ftp", with(301, "", "ftp://127.0.0.1/x"), HttpClient::kFeedBodyCap,
                                  "redirect to an unsupported URL (http and https only)", 301},
                      FailureCase{"announced_body_over_cap", with(200, std::string(1025, 'a')), 1024,
                                  "body larger than 1024 bytes", -1},
                      FailureCase{"chunked_body_over_cap", with(200, std::string((1 << 20) + 1, 'a'), {}, true),
                                  HttpClient::kFeedBodyCap, "body larger than 1048576 bytes", -1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HttpClientTest, BodyExactlyAtTheCapIsKept) {
  // Chunked, so the bytes are counted as they come; the cap is inclusive, and 4096 of 4096 must
  // pass.
  server.set("/cap", with(200, std::string(4096, 'b'), {}, true));
  auto d = get("/cap", 4096);
  ASSERT_TRUE(finish(d));
  EXPECT_EQ(d->error(), "");
  EXPECT_EQ(d->body().size(), 4096u);
}

TEST_F(HttpClientTest, FollowsAtMostThreeRedirects) {
  // /hop0 -> /hop1 -> /hop2 -> /hop3 -> /end: four redirects to reach the body from /hop0.
  server.set_body("/end", "arrived");
  server.set("/hop3", with(302, "", server.url("/end")));
  server.set("/hop2", with(302, "", server.url("/hop3")));
  server.set("/hop1", with(302, "", server.url("/hop2")));
  server.set("/hop0", with(302, "", server.url("/hop1")));

  // Starting one hop later takes the same chain in three redirects: hop1 to hop2, hop2 to hop3,
  // hop3 to the end. That is just inside the limit, while hop0 needs one more.
  auto three = get("/hop1");
  auto four = get("/hop0");
  ASSERT_TRUE(finish(three));
  ASSERT_TRUE(finish(four));
  EXPECT_EQ(three->error(), "");
  EXPECT_EQ(three->body(), "arrived");
  EXPECT_FALSE(four->error().empty());
  EXPECT_EQ(four->body(), "");
}

TEST_F(HttpClientTest, RefusesNonHttpUrlsWithoutTouchingTheNetwork) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/", "", "http://"}) {
    auto d = http().http_get(url, HttpClient::kFeedBodyCap);
    EXPECT_FALSE(d->is_done());
    // A single frame is enough because a refused URL involves no transfer, yet the refusal still
    // goes through the normal handover instead of being done inside http_get.
    world.frame();
    ASSERT_TRUE(d->is_done()) << url;
    EXPECT_NE(d->error().find("unsupported URL"), std::string::npos) << url;
    EXPECT_EQ(d->body(), "");
  }
}

TEST_F(HttpClientTest, NoConnectionIsAnError) {
  RefusingPort closed;
  auto d = http().http_get(closed.url("http", "/x"), HttpClient::kFeedBodyCap);
  ASSERT_TRUE(finish(d));
  // The same words on every run: no wall time ("after 3 ms") in the description.
  EXPECT_EQ(d->error(),
            "Failed to connect to 127.0.0.1 port " + std::to_string(closed.port()) + ": Couldn't connect to server");
  EXPECT_EQ(d->status(), 0);
}

// A feed server (or whoever answers in its name) must not be able to send the client to a
// local file or to another protocol: the redirect is refused as such, and its target is never
// reached.
TEST_F(HttpClientTest, RedirectsElsewhereThanTheWebAreRefusedBeforeReachingTheTarget) {
  // Listens in place of the ftp, gopher and dict targets and counts connections, so the test can
  // tell a redirect refused up front from one that was tried and failed.
  ConnectionCounter other_protocols;
  TempDir dir;
  const auto secret = dir / "secret.txt";
  std::ofstream(secret) << "the player's own file";
  struct Case {
    const char* name;
    std::string target;
  } cases[] = {
      {"file", "file://" + secret.string()},
      {"ftp", other_protocols.url("ftp", "/feed.xml")},
      {"gopher", other_protocols.url("gopher", "/1")},
      {"dict", other_protocols.url("dict", "/d:word")},
      {"scheme_relative_file", "file:" + secret.string()},
  };
  for (const auto& c : cases) {
    const std::string path = std::string("/to-") + c.name;
    server.set(path, with(302, "", c.target));
    auto d = get(path);
    ASSERT_TRUE(finish(d)) << c.name;
    // rfind with position 0 matches only at the start, so the description must begin with these
    // words.
    EXPECT_EQ(d->error().rfind("redirect to an unsupported URL (http and https only)", 0), 0u)
        << c.name << ": " << d->error();
    EXPECT_EQ(d->body(), "") << c.name;
    EXPECT_EQ(d->progress(), 0.0f) << c.name;
    // One hit shows that the first request was made and not repeated after the refusal.
    EXPECT_EQ(server.hits(path), 1) << c.name;
  }
  EXPECT_EQ(other_protocols.connections(), 0) << "nothing reached the redirect targets";
}

TEST_F(HttpClientTest, TooManyRedirectsSaysSo) {
  // The page redirects to itself, so only the redirect limit can end this download.
  server.set("/loop", with(302, "", server.url("/loop")));
  auto d = get("/loop");
  ASSERT_TRUE(finish(d));
  EXPECT_EQ(d->error(), "more than 3 redirects");
  EXPECT_EQ(server.hits("/loop"), 4) << "the first request and three redirects";
}

TEST_F(HttpClientTest, StallingServersAreCutOffWhileFramesGoOn) {
  // Starts from the current options and changes three, leaving the rest at their values. They are
  // set before the requests are made, so both transfers run under the short limits: 1.5 seconds in
  // all, or 1 second below 100 bytes per second.
  HttpOptions o = http().options();
  o.total_timeout_seconds = 1.5;
  o.low_speed_time_seconds = 1;
  o.low_speed_limit = 100;
  http().set_options(o);

  LoopbackServer::Reply silent;
  silent.stall = true;
  server.set("/silent", silent);
  // Unlike the silent reply, this one stalls after the body has begun, so there is a partial body
  // that must be thrown away.
  LoopbackServer::Reply trickle;
  trickle.body = std::string(20000, 'z');
  trickle.stall_in_body = true;
  server.set("/trickle", trickle);

  auto a = get("/silent");
  auto b = get("/trickle");
  // Both waits run frames, and more than ten must go by before the two transfers are cut off; a
  // client that blocked in a frame would stay far below that.
  const auto frames_before = world->time().frame_count;
  ASSERT_TRUE(finish(a, 15));
  ASSERT_TRUE(finish(b, 15));
  EXPECT_GT(world->time().frame_count - frames_before, 10) << "waiting must not block the frames";
  EXPECT_FALSE(a->error().empty());
  EXPECT_FALSE(b->error().empty());
  EXPECT_EQ(b->body(), "") << "a cut-off body is not kept";
  EXPECT_LT(b->progress(), 1.0f);
}

TEST_F(HttpClientTest, OptionsComeFromSettings) {
  Settings s;
  s.set("net.connect_timeout", "2");
  s.set("net.timeout", "4.5");
  s.set("net.low_speed_limit", "10");
  s.set("net.low_speed_time", "3");
  // A second runtime is built from the settings, so the fixture's own client keeps the defaults
  // that are checked at the end.
  World other(s);
  const HttpOptions o = other->service<HttpClient>().options();
  EXPECT_DOUBLE_EQ(o.connect_timeout_seconds, 2);
  EXPECT_DOUBLE_EQ(o.total_timeout_seconds, 4.5);
  EXPECT_EQ(o.low_speed_limit, 10);
  EXPECT_DOUBLE_EQ(o.low_speed_time_seconds, 3);
  const HttpOptions defaults = http().options();
  EXPECT_DOUBLE_EQ(defaults.connect_timeout_seconds, 10);
  EXPECT_DOUBLE_EQ(defaults.total_timeout_seconds, 30);
  EXPECT_EQ(defaults.max_redirects, 3);
}

// Settings reach the client unchecked from tests and tools: values no conversion can hold
// (NaN, 1e300) are kept inside what libcurl takes, and a download still works.
TEST_F(HttpClientTest, OutOfRangeLimitsAreHeldInsideWhatTheTransferTakes) {
  Settings s;
  s.set("net.timeout", "nan");
  s.set("net.connect_timeout", "1e300");
  s.set("net.low_speed_limit", "1e300");
  s.set("net.low_speed_time", "-3");
  World other(s);
  HttpClient& client = other->service<HttpClient>();
  // The limit is an integer, and turning 1e300 into one directly is undefined in C++, so the value
  // has to be bounded while it is still a floating-point number.
  EXPECT_GE(client.options().low_speed_limit, 0);
  EXPECT_LE(client.options().low_speed_limit, 1000000000000L);
  server.set_body("/feed.xml", "<games/>");
  auto d = client.http_get(server.url("/feed.xml"), HttpClient::kFeedBodyCap);
  ASSERT_TRUE(pump_until(other, [&] { return d->is_done(); }));
  EXPECT_EQ(d->error(), "");
  EXPECT_EQ(d->body(), "<games/>");
}

TEST_F(HttpClientTest, DroppedDownloadIsCancelledAndForgotten) {
  LoopbackServer::Reply held;
  held.body = "late";
  held.gated = true;
  server.set("/held", held);
  // Watches the Download without owning it. It expires when d goes out of scope only if the client
  // holds no owning pointer of its own, and that is what makes dropping d cancel the transfer.
  std::weak_ptr<Download> weak;
  {
    auto d = get("/held");
    weak = d;
    ASSERT_TRUE(pump_until(world, [&] { return server.waiting("/held") == 1; }));
  }
  EXPECT_TRUE(weak.expired());
  world.frame();
  EXPECT_EQ(http().in_flight(), 0u);
  // Lets the abandoned answer go out after all; the frames that follow check that a late arrival
  // does not bring the transfer back.
  server.open_gate("/held");
  world.run_frames(20);
  EXPECT_EQ(http().in_flight(), 0u);
}

// A host that holds game time while the network works must stop holding once the answer has
// arrived, before any frame hands it over: otherwise it would wait for a frame it never runs.
TEST_F(HttpClientTest, WaitingForNetworkEndsWhenTheAnswerArrivesNotWhenItIsHandedOver) {
  LoopbackServer::Reply held;
  held.body = "late";
  held.gated = true;
  server.set("/held", held);
  auto d = get("/held");
  ASSERT_TRUE(pump_until(world, [&] { return server.waiting("/held") == 1; }));
  EXPECT_TRUE(http().waiting_for_network());
  server.open_gate("/held");
  // No frame runs here: only the worker can end the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (http().waiting_for_network() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(http().waiting_for_network());
  EXPECT_FALSE(d->is_done());
  // The answer has arrived but still counts as in flight, because that count falls at the handover
  // and not at the arrival.
  EXPECT_EQ(http().in_flight(), 1u);
  world.frame();
  ASSERT_TRUE(d->is_done());
  EXPECT_EQ(d->body(), "late");
}

TEST_F(HttpClientTest, RefusedUrlsNeverWaitForTheNetwork) {
  auto d = http().http_get("file:///etc/passwd", HttpClient::kFeedBodyCap);
  // Refused URLs are in flight as well until the next frame, so this count alone cannot tell
  // whether the network is busy; waiting_for_network can.
  EXPECT_EQ(http().in_flight(), 1u);
  EXPECT_FALSE(http().waiting_for_network());
  world.frame();
  EXPECT_TRUE(d->is_done());
}

TEST_F(HttpClientTest, RuntimeEndsWithTransfersInFlight) {
  LoopbackServer::Reply held;
  held.gated = true;
  server.set("/held", held);
  auto d = get("/held");
  ASSERT_TRUE(pump_until(world, [&] { return server.waiting("/held") == 1; }));
  // The test still owns d, so the Download outlives the client that was filling it and must stay
  // unfinished for good.
  world.restart();  // the client of the old process joins its worker; nothing is handed over
  EXPECT_FALSE(d->is_done());
  world.run_frames(5);
  EXPECT_FALSE(d->is_done());
}

// Asks for url when it starts and notes the frame in which its routine resumes. The url must be
// set between add_component and the first frame, since start reads it then; resumed_at stays -1
// until the download is over.
class Waiter : public Component {
 public:
  std::string url;
  std::shared_ptr<Download> result;
  std::int64_t resumed_at = -1;
  void start() override { start_routine(fetch()); }
  Routine fetch() {
    auto d = runtime().service<HttpClient>().http_get(url, HttpClient::kFeedBodyCap);
    // Suspends only this routine while frames go on. The local d keeps the Download alive
    // meanwhile; without an owner it would be cancelled, as result is filled only afterwards.
    co_await wait_until(d);
    result = d;
    resumed_at = runtime().time().frame_count;
  }
};

TEST_F(HttpClientTest, RoutineWaitsForTheDownloadWithoutHoldingFrames) {
  LoopbackServer::Reply held;
  held.body = "done";
  held.gated = true;
  server.set("/held", held);
  auto& w = world->create_object("Waiter").add_component<Waiter>();
  w.url = server.url("/held");
  ASSERT_TRUE(pump_until(world, [&] { return server.waiting("/held") == 1; }));
  world.run_frames(30);
  EXPECT_EQ(w.resumed_at, -1);
  server.open_gate("/held");
  ASSERT_TRUE(pump_until(world, [&] { return w.resumed_at >= 0; }));
  EXPECT_EQ(w.result->body(), "done");
}

TEST_F(HttpClientTest, TextureOfAFailedOrUndecodableDownloadIsThePlaceholder) {
  server.set("/bad", with(404, "nope"));
  server.set_body("/text", "not a picture", "image/png");
  Picture p;
  p.width = 2;
  p.height = 1;
  // Two pixels of four bytes each, red and then blue, 2 * 1 * 4 = 8 bytes in all. PNG loses
  // nothing, so the same bytes must come back after decoding.
  p.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  server.set_body("/good.png", encode_png(p), "image/png");
  auto bad = get("/bad", HttpClient::kPictureBodyCap);
  auto text = get("/text", HttpClient::kPictureBodyCap);
  auto good = get("/good.png", HttpClient::kPictureBodyCap);
  ASSERT_TRUE(finish(bad));
  ASSERT_TRUE(finish(text));
  ASSERT_TRUE(finish(good));
  for (auto* d : {bad.get(), text.get()}) {
    Texture t = d->texture();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "placeholder");
    EXPECT_EQ(t->width, 8);
  }
  Texture g = good->texture();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 2);
  EXPECT_EQ(g->rgba, p.rgba);
  EXPECT_EQ(good->texture().get(), g.get()) << "decoded once and kept";
}

// Headless runs: each frame first waits for the transfers in flight, so a download's outcome
// comes exactly one frame after it was asked for, however slow the network is in wall time.
TEST_F(HttpClientTest, WaitingClientHandsEveryOutcomeOverAtTheNextFrame) {
  http().set_wait_for_transfers(true);
  HttpOptions o = http().options();
  // Has to stay well above the 100 ms for which the gate is held below, or the slow download would
  // time out too instead of delivering its body.
  o.total_timeout_seconds = 0.5;
  http().set_options(o);
  LoopbackServer::Reply held;
  held.body = "late";
  held.gated = true;
  server.set("/held", held);
  LoopbackServer::Reply silent;
  silent.stall = true;
  server.set("/silent", silent);
  server.set("/missing", with(404));

  auto slow = get("/held");
  auto stalled = get("/silent");
  auto missing = get("/missing");
  // The gate opens well after a frame would normally have passed it by.
  std::thread opener([this] {
    while (server.waiting("/held") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.open_gate("/held");
  });
  // This frame blocks the test's thread until all three transfers have ended, so the gate has to
  // be opened from another thread.
  world.frame();
  // Joined before the first ASSERT: a failing one returns at once, and destroying a thread that is
  // still joinable ends the whole program.
  opener.join();
  ASSERT_TRUE(slow->is_done());
  EXPECT_EQ(slow->body(), "late");
  EXPECT_EQ(slow->progress(), 1.0f);
  ASSERT_TRUE(stalled->is_done()) << "a transfer that fails within its own limits ends the wait too";
  EXPECT_NE(stalled->error(), "");
  ASSERT_TRUE(missing->is_done());
  EXPECT_EQ(missing->error(), "HTTP 404");
  EXPECT_EQ(http().in_flight(), 0u);
}

TEST_F(HttpClientTest, WaitingClientDoesNotWaitForDroppedDownloads) {
  LoopbackServer::Reply held;
  held.gated = true;  // never opened: waiting for it would hang the frame
  server.set("/held", held);
  {
    auto d = get("/held");
    ASSERT_TRUE(pump_until(world, [&] { return server.waiting("/held") == 1; }));
    // Switched on only after the wait above, because that wait runs frames, and a waiting frame
    // would block on the closed gate while d is still held.
    http().set_wait_for_transfers(true);
  }
  world.frame();
  EXPECT_EQ(http().in_flight(), 0u);
}

TEST_F(HttpClientTest, HeadlessRuntimeOptionResumesARoutineOneFrameAfterItsRequest) {
  LoopbackServer::Reply held;
  held.body = "done";
  held.gated = true;
  server.set("/held", held);
  RuntimeOptions options;
  options.memory_store = true;
  // The same waiting mode as set_wait_for_transfers, but chosen when the runtime is built, so it
  // already holds for the first frame.
  options.wait_for_transfers = true;
  Runtime rt(std::move(options));
  auto& w = rt.create_object("Waiter").add_component<Waiter>();
  w.url = server.url("/held");
  std::thread opener([this] {
    while (server.waiting("/held") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.open_gate("/held");
  });
  rt.frame(1.0f / 60);  // start: the routine asks for the download
  // Taken after the first frame, so it is the number of the frame that made the request; the next
  // one has to be asked_at + 1.
  const std::int64_t asked_at = rt.time().frame_count;
  rt.frame(1.0f / 60);  // waits for it, hands it over, and the routine resumes
  opener.join();
  EXPECT_EQ(w.resumed_at, asked_at + 1);
  ASSERT_TRUE(w.result);
  EXPECT_EQ(w.result->body(), "done");
}

}  // namespace
}  // namespace pitlane
