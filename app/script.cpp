#include "app/script.h"

#include <map>
#include <sstream>

namespace pitlane::app {

namespace {

// How a verb takes its arguments: `words` single-space separated tokens, then (if `rest`) the
// rest of the line as one text argument.
struct Shape {
  int words;
  bool rest;
};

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

}  // namespace

ParsedScript parse_script(const std::string& text) {
  ParsedScript out;
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    out.error = "script:" + std::to_string(line_no) + ": " + why;
    out.script.commands.clear();
    return out;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty() || raw.front() == '#') continue;
    if (raw.find_first_not_of(" \t") == std::string::npos) continue;

    const std::size_t verb_end = raw.find(' ');
    ScriptCommand cmd;
    cmd.line = line_no;
    cmd.verb = raw.substr(0, verb_end);
    auto shape_it = shapes().find(cmd.verb);
    if (shape_it == shapes().end()) return fail("unknown command '" + cmd.verb + "'");
    const Shape shape = shape_it->second;

    std::size_t pos = verb_end == std::string::npos ? raw.size() : verb_end + 1;
    const bool has_more = verb_end != std::string::npos;
    for (int w = 0; w < shape.words; ++w) {
      if (!has_more || pos > raw.size())
        return fail(cmd.verb + " needs " + std::to_string(shape.words) + " argument(s)");
      std::size_t end = raw.find(' ', pos);
      const bool last = (w + 1 == shape.words) && !shape.rest;
      if (last && end != std::string::npos) return fail(cmd.verb + ": too many arguments");
      if (end == std::string::npos) end = raw.size();
      std::string word = raw.substr(pos, end - pos);
      if (word.empty()) return fail(cmd.verb + ": empty argument");
      cmd.args.push_back(std::move(word));
      pos = end + 1;
    }
    if (shape.rest) {
      if (pos > raw.size() || (shape.words == 0 && !has_more)) return fail(cmd.verb + " needs a text argument");
      cmd.args.push_back(raw.substr(pos));
    } else if (shape.words == 0 && has_more) {
      return fail(cmd.verb + " takes no argument");
    }
    out.script.commands.push_back(std::move(cmd));
  }
  return out;
}

}  // namespace pitlane::app
