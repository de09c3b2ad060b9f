/*
 * Turns script text into a list of checked commands, or into an error naming the first bad line.
 * parse_script walks the text line by line, finds the argument shape of the verb, splits the line
 * by that shape, then has the checks refuse bad values. The checks here also store the numbers and
 * key codes in the command, so the runner need not read the words again. A refusal at any stage
 * ends the parse, so a result with an error carries no commands.
 */
#include "app/script.h"

#include <cmath>
#include <map>
#include <sstream>

#include "app/drive_commands.h"
#include "platform/engine/input.h"

namespace pitlane::app {

namespace {

// How a verb takes its arguments: `words` single-space separated tokens, then (if `rest`) the
// rest of the line as one text argument.
struct Shape {
  int words;
  bool rest;
};

// The driving verbs have no row here; drive_verb_shape answers for those. A verb added here also
// needs a branch in ScriptRunner::execute, which treats a verb it does not match as a success.
const std::map<std::string, Shape, std::less<>>& shapes() {
  static const std::map<std::string, Shape, std::less<>> table = {
      {"wait", {1, false}},
      {"frames", {1, false}},
      {"click", {0, true}},
      {"key", {1, false}},
      {"hold", {2, false}},
      {"teleport", {0, true}},
      {"ad", {1, false}},
      {"set-store", {2, false}},
      {"expect-scene", {0, true}},
      {"expect-log", {0, true}},
      {"expect-no-log", {0, true}},
      {"expect-active", {0, true}},
      {"expect-inactive", {0, true}},
      {"expect-text", {1, true}},
      {"expect-store", {2, false}},
      {"expect-time-scale", {1, false}},
      {"quit", {0, false}},
  };
  return table;
}

// A finite number from `lo` to `hi`.
bool parse_number(const std::string& text, double lo, double hi, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    // stod stops at the first character it cannot use: "1.5s" gives used = 3 against a size of 4
    // and is refused. It does read "inf" and "nan", hence the isfinite test.
    return used == text.size() && std::isfinite(out) && out >= lo && out <= hi;
  } catch (...) {
    // stod throws when the text holds no number or one too large for a double; both become a plain
    // refusal.
    return false;
  }
}

// Bounds of the numbers scripts take: an hour of waiting (at the shortest frame, 3.6e7 frames),
// a million frames, and the time scales the runtime keeps.
constexpr double kMaxSeconds = 3600;
constexpr long long kMaxFrames = 1000000;
constexpr double kMaxTimeScale = 1e6;

bool parse_seconds(const std::string& text, double& out) { return parse_number(text, 0, kMaxSeconds, out); }

// Checks only that the whole text is an integer ("2.5" stops after one character and fails); the
// range is left to the caller.
bool parse_integer(const std::string& text, long long& out) {
  try {
    std::size_t used = 0;
    out = std::stoll(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// The key names scripts use: Alpha0..Alpha9, A..Z, Space, Escape and the four arrows.
bool parse_script_key(const std::string& name, int& key_code) {
  KeyCode k = KeyCode::None;
  if (name.size() == 6 && name.rfind("Alpha", 0) == 0 && name[5] >= '0' && name[5] <= '9') {
    // "Alpha3" gives Alpha0 + 3, so the digit codes must be consecutive in KeyCode, as must the
    // letter codes below.
    k = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[5] - '0'));
  } else if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    k = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'A'));
  } else if (name == "Space") {
    k = KeyCode::Space;
  } else if (name == "Escape") {
    k = KeyCode::Escape;
  } else if (name == "Up") {
    k = KeyCode::UpArrow;
  } else if (name == "Down") {
    k = KeyCode::DownArrow;
  } else if (name == "Left") {
    k = KeyCode::LeftArrow;
  } else if (name == "Right") {
    k = KeyCode::RightArrow;
  } else {
    return false;
  }
  key_code = static_cast<int>(k);
  return true;
}

// "Up+Left": keys held together. Each name once; no empty part.
bool parse_key_chord(const std::string& text, std::vector<int>& key_codes) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t plus = text.find('+', from);
    int code = 0;
    // For "Up+Left" the parts start at 0 and 3. In "Up+" the second part starts at the end of the
    // text, so it is empty and no key name matches it.
    if (!parse_script_key(text.substr(from, plus == std::string::npos ? std::string::npos : plus - from), code))
      return false;
    for (int held : key_codes) {
      if (held == code) return false;
    }
    key_codes.push_back(code);
    if (plus == std::string::npos) return true;
    from = plus + 1;
  }
}

// The argument checks of each verb, so a bad number or key name fails before the run starts.
// It reads them into the command, which then carries the values to the runner.
std::string check_arguments(ScriptCommand& cmd) {
  // Indexing `a` without a size check relies on parse_script having already split out as many
  // arguments as the verb's shape demands.
  const std::string& v = cmd.verb;
  const auto& a = cmd.args;
  double& seconds = cmd.seconds;
  long long& integer = cmd.integer;
  if ((v == "wait") && !parse_seconds(a[0], seconds)) return "wait needs seconds from 0 to 3600, got " + a[0];
  if (v == "frames" && (!parse_integer(a[0], integer) || integer < 0 || integer > kMaxFrames))
    return "frames needs a count from 0 to 1000000, got " + a[0];
  if (v == "key") {
    int key = 0;
    if (!parse_script_key(a[0], key)) return "unknown key " + a[0];
    cmd.key_codes = {key};
  }
  if (v == "hold" && !parse_key_chord(a[0], cmd.key_codes)) return "hold needs keys like Up or Up+Left, got " + a[0];
  if (v == "hold" && !parse_seconds(a[1], seconds)) return "hold needs seconds from 0 to 3600, got " + a[1];
  // The runner casts this value to int for the store, so it must fit 32 bits.
  if ((v == "set-store" || v == "expect-store") &&
      (!parse_integer(a[1], integer) || integer < INT32_MIN || integer > INT32_MAX)) {
    return v + " needs a whole number from -2147483648 to 2147483647, got " + a[1];
  }
  if (v == "expect-time-scale" && !parse_number(a[0], 0, kMaxTimeScale, seconds))
    return "expect-time-scale needs a number from 0 to 1000000, got " + a[0];
  if (v == "ad" && a[0] != "close" && a[0] != "finish") return "ad takes close or finish, got " + a[0];
  return {};
}

}  // namespace

ParsedScript parse_script(const std::string& text) {
  ParsedScript out;
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  // Captures by reference, so the message carries the line being read at the time of the call.
  // Commands already collected are dropped so a bad script cannot be half run.
  auto fail = [&](const std::string& why) {
    out.error = "script:" + std::to_string(line_no) + ": " + why;
    out.script.commands.clear();
    return out;
  };
  while (std::getline(in, raw)) {
    // Counted before any skip, so blank and comment lines keep the numbers in step with the text.
    ++line_no;
    // getline strips only the newline; a carriage return left behind would become part of the last
    // argument.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty() || raw.front() == '#') continue;
    if (raw.find_first_not_of(" \t") == std::string::npos) continue;

    const std::size_t verb_end = raw.find(' ');
    ScriptCommand cmd;
    cmd.line = line_no;
    cmd.verb = raw.substr(0, verb_end);
    auto shape_it = shapes().find(cmd.verb);
    Shape shape{0, false};
    if (int words = 0; drive_verb_shape(cmd.verb, words)) {
      shape = Shape{words, false};
    } else if (shape_it == shapes().end()) {
      return fail("unknown command '" + cmd.verb + "'");
    } else {
      shape = shape_it->second;
    }

    // "wait" and "wait " both leave pos at the end of the line; has_more tells the missing
    // argument from the empty one.
    std::size_t pos = verb_end == std::string::npos ? raw.size() : verb_end + 1;
    const bool has_more = verb_end != std::string::npos;
    for (int w = 0; w < shape.words; ++w) {
      if (!has_more || pos > raw.size())
        return fail(cmd.verb + " needs " + std::to_string(shape.words) + " argument(s)");
      std::size_t end = raw.find(' ', pos);
      // With `rest` set, a space after the last word starts the text argument and is no sign of a
      // surplus word.
      const bool last = (w + 1 == shape.words) && !shape.rest;
      if (last && end != std::string::npos) return fail(cmd.verb + ": too many arguments");
      if (end == std::string::npos) end = raw.size();
      std::string word = raw.substr(pos, end - pos);
      if (word.empty()) return fail(cmd.verb + ": empty argument");
      cmd.args.push_back(std::move(word));
      // After the final word this is size + 1, which is how the next pass or the `rest` test sees
      // that nothing follows.
      pos = end + 1;
    }
    if (shape.rest) {
      // "expect-text Title" is refused, but with one trailing space pos equals the size and the
      // text is empty, which is accepted.
      if (pos > raw.size() || (shape.words == 0 && !has_more)) return fail(cmd.verb + " needs a text argument");
      cmd.args.push_back(raw.substr(pos));
    } else if (shape.words == 0 && has_more) {
      return fail(cmd.verb + " takes no argument");
    }
    if (std::string why = check_arguments(cmd); !why.empty()) return fail(why);
    if (std::string why = check_drive_arguments(cmd); !why.empty()) return fail(why);
    out.script.commands.push_back(std::move(cmd));
  }
  return out;
}

}  // namespace pitlane::app
