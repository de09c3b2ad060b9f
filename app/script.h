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

// Argument readers shared by the parser and the runner.
bool parse_seconds(const std::string& text, double& out);  // a finite number >= 0
bool parse_integer(const std::string& text, long long& out);
bool parse_script_key(const std::string& name, int& key_code);  // Alpha0..9, A..Z, Space, ...

}  // namespace pitlane::app
