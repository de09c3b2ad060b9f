#include "app/script_runner.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string_view>

#include "app/drive_commands.h"
#include "platform/ads/ads_manager.h"
#include "platform/ads/splash_ads.h"
#include "platform/engine/input.h"
#include "platform/engine/runtime.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace pitlane::app {

namespace {

bool bound_to(const Button& button, const std::string& operation) {
  for (const std::string& label : button.bindings()) {
    if (label == operation || label == operation + "()") return true;
  }
  return false;
}

// Whether `object` belongs to the overlay root named `overlay` (its own close button stays
// pressable while it covers the screen).
bool part_of(const GameObject& object, std::string_view overlay) {
  const Transform* t = &object.transform();
  while (t->parent() != nullptr) t = t->parent();
  return t->game_object().name() == overlay;
}

std::string format_float(double v) { return fmt::format("{:g}", v); }

}  // namespace

ScriptRunner::ScriptRunner(Runtime& runtime, double frame_dt, std::ostream& errors)
    : rt_(runtime), frame_dt_(frame_dt), errors_(errors) {}

void ScriptRunner::step_frame() {
  started_loads_ = rt_.scenes().load_count();
  rt_.frame(static_cast<float>(frame_dt_));
  if (observer_) observer_();
}

void ScriptRunner::step_frames(long count) {
  for (long i = 0; i < count && !rt_.app().quit_requested(); ++i) step_frame();
}

long ScriptRunner::frames_for(double seconds) const {
  // A tiny tolerance keeps "wait 1" at exactly 60 frames of 1/60 s.
  return static_cast<long>(std::ceil(seconds / frame_dt_ - 1e-6));
}

void ScriptRunner::step_seconds(double seconds) { step_frames(frames_for(seconds)); }

void ScriptRunner::schedule(long frames, std::vector<int> then_release, long frames_after) {
  frames_left_ = std::max(frames, 0L);
  release_ = std::move(then_release);
  frames_after_ = frames_after;
  if (frames_left_ == 0) end_of_frames();
}

void ScriptRunner::end_of_frames() {
  if (release_.empty()) return;
  for (int code : release_) rt_.input().release(static_cast<KeyCode>(code));
  release_.clear();
  frames_left_ = frames_after_;
  frames_after_ = 0;
}

int ScriptRunner::run(const Script& script) {
  begin(script);
  while (true) {
    if (std::optional<int> status = advance()) return *status;
  }
}

void ScriptRunner::begin(const Script& script) {
  // The log keeps only recent lines; the ones after the cursor stay until a match moves it.
  rt_.log().keep_from(log_cursor_);
  script_ = &script;
  next_ = 0;
  frames_left_ = 0;
  release_.clear();
  frames_after_ = 0;
  watching_video_ = false;
  stop_ = false;
  status_.reset();
}

int ScriptRunner::line() const {
  if (script_ == nullptr || status_ || next_ == 0) return 0;
  return script_->commands[next_ - 1].line;
}

std::optional<int> ScriptRunner::advance() {
  while (!status_) {
    // A game that quits stops the frames of the command in progress (held keys are still let go).
    while (frames_left_ > 0 && rt_.app().quit_requested()) {
      frames_left_ = 0;
      end_of_frames();
    }
    if (frames_left_ > 0) {
      step_frame();
      if (--frames_left_ == 0) end_of_frames();
      return std::nullopt;
    }
    if (watching_video_) {
      // Watch it: frames run (unscaled time passes) until the video ends by itself.
      if (rt_.module<AdsManager>().rewarded_video_showing() && !rt_.app().quit_requested()) {
        step_frame();
        return std::nullopt;
      }
      watching_video_ = false;
    }
    if (script_ == nullptr || stop_ || rt_.app().quit_requested() || next_ >= script_->commands.size()) {
      status_ = 0;
      break;
    }
    const ScriptCommand& cmd = script_->commands[next_];
    // A scene loaded at the end of the last frame has not had its start pass yet: a click now
    // would reach objects whose start would then undo it (the car shop's start clears the
    // chosen car). One frame runs that pass. Waits hold nothing back: their own first frame is
    // the start pass.
    if (cmd.verb != "wait" && cmd.verb != "frames" && cmd.verb != "quit" &&
        started_loads_ != rt_.scenes().load_count()) {
      step_frame();
      return std::nullopt;
    }
    ++next_;
    Failure failure = execute(cmd, stop_);
    if (!failure.expected.empty()) {
      errors_ << "script:" << cmd.line << ": expected " << failure.expected << ", got " << failure.got << "\n";
      frames_left_ = 0;
      status_ = 1;
    }
  }
  return status_;
}

ScriptRunner::Failure ScriptRunner::execute(const ScriptCommand& cmd, bool& stop) {
  const std::string& v = cmd.verb;
  const auto& a = cmd.args;

  // Arguments were checked and read when the script was parsed.
  if (v == "wait") {
    schedule(frames_for(cmd.seconds));
  } else if (v == "frames") {
    schedule(static_cast<long>(cmd.integer));
  } else if (v == "click") {
    return click(a[0]);
  } else if (v == "key" || v == "hold") {
    // A key is down for one frame and up in the next; held keys (a chord) go down together
    // and come up together.
    for (int code : cmd.key_codes) rt_.input().press(static_cast<KeyCode>(code));
    if (v == "key") {
      schedule(1, cmd.key_codes, 1);
    } else {
      schedule(frames_for(cmd.seconds), cmd.key_codes);
    }
  } else if (v == "teleport") {
    return teleport(a[0]);
  } else if (v == "ad") {
    return advert(a[0]);
  } else if (v == "set-store") {
    rt_.store().set_int(a[0], static_cast<int>(cmd.integer));
    if (!rt_.store().save()) return Failure{"the store to save", "a failed save"};
  } else if (v == "expect-scene") {
    const std::string& scene = rt_.scenes().active_scene();
    if (scene != a[0]) return Failure{"scene " + a[0], "scene " + scene};
  } else if (v == "expect-log") {
    const std::size_t at = rt_.log().find(a[0], log_cursor_);
    if (at == Log::npos)
      return Failure{"log line \"" + a[0] + "\"", "no such line after line " + std::to_string(log_cursor_)};
    log_cursor_ = at + 1;
    rt_.log().keep_from(log_cursor_);
  } else if (v == "expect-no-log") {
    const std::size_t at = rt_.log().find(a[0], log_cursor_);
    if (at != Log::npos) return Failure{"no log line \"" + a[0] + "\"", "it at log line " + std::to_string(at + 1)};
  } else if (v == "expect-active" || v == "expect-inactive") {
    GameObject* o = rt_.find_any(a[0]);
    if (o == nullptr) return Failure{"an object named " + a[0], "none"};
    const bool want = v == "expect-active";
    if (o->active_in_hierarchy() != want) {
      return Failure{a[0] + (want ? " active" : " inactive"), a[0] + (want ? " inactive" : " active")};
    }
  } else if (v == "expect-text") {
    GameObject* o = rt_.find_any(a[0]);
    if (o == nullptr) return Failure{"an object named " + a[0], "none"};
    Text* text = o->get_component<Text>();
    if (text == nullptr) return Failure{"a Text on " + a[0], "none"};
    if (text->text != a[1]) return Failure{"text \"" + a[1] + "\"", "\"" + text->text + "\""};
  } else if (v == "expect-store") {
    const long long want = cmd.integer;
    if (!rt_.store().has_key(a[0])) return Failure{a[0] + " = " + a[1], "no key " + a[0]};
    const int got = rt_.store().get_int(a[0], 0);
    if (got != want) return Failure{a[0] + " = " + a[1], a[0] + " = " + std::to_string(got)};
  } else if (v == "expect-time-scale") {
    const double want = cmd.seconds;
    const double got = rt_.time_scale();
    if (std::fabs(got - want) > 1e-6) return Failure{"time scale " + a[0], "time scale " + format_float(got)};
  } else if (v == "quit") {
    stop = true;
  } else if (int words = 0; drive_verb_shape(v, words)) {
    DriveResult r = run_drive_command(
        rt_, cmd, [this](double s) { step_seconds(s); }, [this](long n) { step_frames(n); });
    if (!r.expected.empty()) return Failure{r.expected, r.got};
  }
  return {};
}

ScriptRunner::Failure ScriptRunner::click(const std::string& target) {
  Button* found = nullptr;
  for (GameObject* o : rt_.all_objects()) {
    if (o->name() != target || !o->active_in_hierarchy()) continue;
    if (Button* b = o->get_component<Button>()) {
      found = b;
      break;
    }
  }
  if (found == nullptr) {
    for (GameObject* o : rt_.all_objects()) {
      if (!o->active_in_hierarchy()) continue;
      for (Button* b : o->get_components<Button>()) {
        if (bound_to(*b, target)) {
          found = b;
          break;
        }
      }
      if (found != nullptr) break;
    }
  }
  if (found == nullptr) return Failure{"an active button " + target, "none"};

  if (splash_showing() && !part_of(found->game_object(), "AdSplash")) {
    return Failure{"a clear screen to click " + target, "the splash advert on screen"};
  }
  AdsManager& ads = rt_.module<AdsManager>();
  if (ads.interstitial_showing() && !part_of(found->game_object(), "AdInterstitial")) {
    return Failure{"a clear screen to click " + target, "an interstitial on screen"};
  }
  if (ads.rewarded_video_showing() && !part_of(found->game_object(), "AdRewardedVideo")) {
    return Failure{"a clear screen to click " + target, "a rewarded video on screen"};
  }
  if (!found->can_press()) {
    rt_.log().info("script: " + target + " is not interactable");
    return {};
  }
  found->press();
  return {};
}

bool ScriptRunner::splash_showing() const {
  // Looked up, not made: a run that never showed a splash advert has no splash package.
  const SplashAds* splash = rt_.find_service<SplashAds>();
  return splash != nullptr && splash->splash_showing();
}

ScriptRunner::Failure ScriptRunner::teleport(const std::string& target) {
  GameObject* destination = rt_.find(target);
  if (destination == nullptr) {
    rt_.log().info("script: no active " + target);
    return {};
  }
  GameObject* car = rt_.find_with_tag("Car");
  if (car == nullptr) return Failure{"an active object tagged Car", "none"};
  const Vec3 to = destination->transform().position();
  // Moving the transform teleports the body; the car then stands still where it lands.
  car->transform().set_position(to);
  if (Rigidbody* body = car->get_component<Rigidbody>()) {
    body->set_velocity(Vec3::zero());
    body->set_angular_velocity(Vec3::zero());
  }
  return {};
}

ScriptRunner::Failure ScriptRunner::advert(const std::string& action) {
  AdsManager& ads = rt_.module<AdsManager>();
  if (action == "close") {
    if (ads.rewarded_video_showing()) {
      ads.close_rewarded_video();
    } else if (ads.interstitial_showing()) {
      ads.close_interstitial();
    } else if (splash_showing()) {
      rt_.find_service<SplashAds>()->close_splash();
    } else {
      return Failure{"an advert on screen", "none"};
    }
  } else if (action == "finish") {
    if (!ads.rewarded_video_showing()) return Failure{"a rewarded video on screen", "none"};
    watching_video_ = true;
  }
  return {};
}

}  // namespace pitlane::app
