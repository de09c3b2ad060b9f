/*
 * Checks what Application does at the edge of the process: which URLs it opens, how it logs them,
 * how it starts the system's opener, and the platform, quit and vibration state it reports. Some
 * tests replace the opener with a lambda through set_url_opener(). The others that open a URL keep
 * the real opener and steer it through PATH, which belongs to the whole process and so has to be
 * put back afterwards.
 */
#include "platform/engine/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/engine/log.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace pitlane {
namespace {

using ::testing::ElementsAre;

struct UrlCase {
  const char* url;
  bool opened;
};

TEST(Application, OpensOnlyHttpAndHttpsUrls) {
  // The refused rows cover a missing host, a single slash, other schemes, an empty URL, and a
  // space or newline anywhere, even in front. The scheme is matched without regard to case, and an
  // accepted URL is passed on unchanged.
  const UrlCase cases[] = {
      {"https://play.google.com/store/apps/details?id=com.pitlane.game", true},
      {"http://127.0.0.1:8080/policy", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"https://", false},
      {"http:/missing-slash", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=x", false},
      {"", false},
      {"https://a.example/ spaced", false},
      {"https://a.example/\n--flag", false},
      {"https://a.example/$(id)`id`;x|y", true},  // harmless: the opener gets it as one argument
      {" https://a.example/", false},
  };
  // Each row gets its own Log and Application, so the counts and log entries of one row cannot
  // satisfy the checks of another.
  for (const UrlCase& c : cases) {
    Log log;
    Application app(Settings{}, log);
    std::vector<std::string> spawned;
    app.set_url_opener([&](const std::string& url) { spawned.push_back(url); });
    EXPECT_EQ(app.open_url(c.url), c.opened) << c.url;
    EXPECT_EQ(spawned.size(), c.opened ? 1u : 0u) << c.url;
    if (c.opened) {
      EXPECT_EQ(spawned[0], c.url);
      EXPECT_THAT(app.opened_urls(), ElementsAre(c.url));
    } else {
      EXPECT_TRUE(app.opened_urls().empty());
      std::string shown = c.url;
      // The log shows a newline as the four characters \x0a, so the expected text is escaped the
      // same way. No row has more than one newline, so replacing the first is enough.
      if (const auto nl = shown.find('\n'); nl != std::string::npos) shown.replace(nl, 1, "\\x0a");
      EXPECT_TRUE(log.contains("open url refused: " + shown)) << c.url;
    }
  }
}

// A refused link can come from outside (a promotion feed): it must not forge log lines.
TEST(Application, ARefusedUrlCannotStartALineOfItsOwnInTheLog) {
  const testing::TempDir dir;
  const std::filesystem::path file = dir / "refused-url.log";
  {
    // The inner block ends the log's life before the file is read back.
    Log log;
    ASSERT_TRUE(log.open_file(file));
    Application app(Settings{}, log);
    app.set_url_opener([](const std::string&) {});
    // The newline, the carriage return and the escape byte must each come out as visible \x text,
    // with everything around them unchanged.
    EXPECT_FALSE(app.open_url("javascript:x\nLevel Complete Fun\r\x1b[2J"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "open url refused: javascript:x\\x0aLevel Complete Fun\\x0d\\x1b[2J");
  }
  std::ifstream in(file);
  std::string line;
  // getline splits at newlines, so a raw newline from the URL would raise this count to 2.
  int lines = 0;
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, 1);
}

TEST(Application, PlatformAndIdentifierComeFromSettings) {
  Log log;
  Settings settings;
  // With no app.platform set the answer is Android, while a name that is not known, like Toaster
  // below, gives LinuxPlayer.
  EXPECT_EQ(Application(settings, log).platform(), RuntimePlatform::Android);
  settings.set("app.platform", "IPhonePlayer");
  settings.set("app.identifier", "com.example.other");
  Application app(settings, log);
  EXPECT_EQ(app.platform(), RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(app.identifier(), "com.example.other");
  settings.set("app.platform", "Toaster");
  EXPECT_EQ(Application(settings, log).platform(), RuntimePlatform::LinuxPlayer);
  for (auto p : {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer, RuntimePlatform::LinuxPlayer,
                 RuntimePlatform::WindowsPlayer, RuntimePlatform::OSXPlayer}) {
    EXPECT_EQ(platform_from_name(platform_name(p)), p);
  }
}

// The system opener is found on PATH and gets the URL as its one argument: no shell reads it.
TEST(Application, TheSystemOpenerGetsTheUrlAsOneArgument) {
  testing::World world;  // for a temporary directory
  const auto bin = world.data_dir() / "bin";
  const auto record = world.data_dir() / "argv.txt";
  std::filesystem::create_directories(bin);
  {
    // The script writes its argument count and first argument to a .tmp file and then renames it.
    // The record so appears complete in one step, and the loop below, which only checks that it
    // exists, cannot catch it half written.
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << record.string() << ".tmp\"\n"
           << "mv \"" << record.string() << ".tmp\" \"" << record.string() << "\"\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  // Copied before setenv, which may make the pointer from getenv invalid.
  const std::string saved = old_path != nullptr ? old_path : "";
  // The old PATH stays behind the test's directory because the script needs it to find mv.
  setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);

  Log log;
  Application app(Settings{}, log);  // the real opener
  // If a shell read this, the parts in $( ) and backticks would run as commands, ${IFS} would
  // become a space, and touch would leave a file named pwned in the working directory.
  const std::string url = "https://a.example/$(touch${IFS}pwned)`id`;x|y&z";
  EXPECT_TRUE(app.open_url(url));
  setenv("PATH", saved.c_str(), 1);

  // The opener is a process of its own and may finish after open_url returns, so its record is
  // polled for, up to 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record);
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(seen.str(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// Child processes of this process that have exited and wait to be reaped.
std::set<int> zombie_children() {
  // The path uses the process id as a thread id, which names the main thread, so children started
  // by other threads are not listed. If the list cannot be opened, the set is empty.
  std::set<int> out;
  std::ifstream list("/proc/self/task/" + std::to_string(::getpid()) + "/children");
  int pid = 0;
  while (list >> pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in stat stands in parentheses and may itself hold spaces or a ')', so the
    // state letter is sought from the last one: in "42 (sh) Z 1" paren is 6 and the letter is at
    // 8.
    const auto paren = line.rfind(')');
    if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z') out.insert(pid);
  }
  return out;
}

// Restores PATH in the destructor, so it is put back even when an assertion ends the test early. A
// test must call install_opener() exactly once: saved_path is empty before that, and a second call
// would save the test's own PATH.
class SystemOpener : public ::testing::Test {
 protected:
  // Puts `script` first on PATH as xdg-open for the length of the test.
  void install_opener(const std::string& script) {
    const auto bin = world.data_dir() / "bin";
    std::filesystem::create_directories(bin);
    if (!script.empty()) {
      std::ofstream(bin / "xdg-open") << script;
      std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    }
    const char* old_path = std::getenv("PATH");
    saved_path = old_path != nullptr ? old_path : "";
    // PATH becomes this directory alone, so with an empty script an xdg-open installed on the
    // machine is not found either. A script can use shell built-ins such as exit, but no program
    // by its bare name.
    setenv("PATH", bin.c_str(), 1);
  }
  ~SystemOpener() override { setenv("PATH", saved_path.c_str(), 1); }
  testing::World world;
  std::string saved_path;
};

TEST_F(SystemOpener, FinishedOpenersAreReapedOnTheNextCall) {
  install_opener("#!/bin/sh\nexit 0\n");
  // Openers left by earlier tests in this process may still wait to be reaped; they are noted here
  // so that they do not count below.
  const std::set<int> before = zombie_children();
  Log log;
  Application app(Settings{}, log);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(app.open_url("https://a.example/" + std::to_string(i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it exit
  }
  int left = 0;
  for (int pid : zombie_children()) left += before.count(pid) == 0 ? 1 : 0;
  EXPECT_LE(left, 1) << "only the last opener may still wait to be reaped";
  ASSERT_EQ(log.size(), 3u) << "each accepted URL is logged, and nothing else";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log.entries()[i].text, "open url: https://a.example/" + std::to_string(i));
}

TEST_F(SystemOpener, AMissingOpenerIsLogged) {
  install_opener("");
  Log log;
  Application app(Settings{}, log);
  // The result is true because the URL was accepted. That the opener could not start shows only in
  // the second log entry, which must be there by the time the call returns.
  EXPECT_TRUE(app.open_url("https://a.example/"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log.entries()[0].text, "open url: https://a.example/");
  EXPECT_EQ(log.entries()[1].text, "open url: cannot start xdg-open: No such file or directory");
}

TEST(Application, QuitAndVibrateAreRecorded) {
  Log log;
  Application app(Settings{}, log);
  EXPECT_FALSE(app.quit_requested());
  // Only records the request; the process goes on, as the calls after it show.
  app.quit();
  app.vibrate();
  app.vibrate();
  EXPECT_TRUE(app.quit_requested());
  EXPECT_EQ(app.vibration_count(), 2);
}

}  // namespace
}  // namespace pitlane
