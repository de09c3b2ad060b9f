#pragma once
// The run script: one command per line, '#' starts a comment line. Arguments are separated by
// single spaces; a text argument is the rest of the line after its separating space. The
// language is an interface tools and tests rely on; README lists every command.

#include <string>
#include <vector>

namespace pitlane::app {

struct ScriptCommand {
  int line = 0;
  std::string verb;               // "wait", "click", "expect-log", ...
  std::vector<std::string> args;  // already split by the verb's own argument rule
  // Read from the arguments when the script is parsed: seconds (wait, hold, expect-time-scale),
  // a whole number (frames, set-store, expect-store) and the key codes (key: one, hold: one
  // or more joined by '+', pressed together).
  double seconds = 0;
  long long integer = 0;
  std::vector<int> key_codes;
  std::vector<double> numbers;  // the numeric arguments of the driving commands (drive_commands.h)
};

struct Script {
  std::vector<ScriptCommand> commands;
};

struct ParsedScript {
  Script script;
  std::string error;  // "script:LINE: ..." on a syntax error, else empty
};

// Parses the whole text; a malformed line (unknown command, wrong argument count, a number or
// key name that does not read) is an error before anything runs.
ParsedScript parse_script(const std::string& text);

}  // namespace pitlane::app
