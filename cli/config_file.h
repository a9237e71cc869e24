// A file of a command's options, for a service that should not need a long
// command line: "key = value" lines, each the option --key with its value,
// read by the command's own rules so that a value means and is refused as
// on the command line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cmdline/option_rules.h"

constexpr char kConfigOption[] = "config";

// The option that names the file; its path goes to `field`.
template <typename Target>
cmdline::Rule<Target> ConfigRule(std::string Target::*field) {
  return {kConfigOption, "FILE",
          "read the options from FILE: lines key = value, key the\n"
          "option's name without --, a switch as key = true or\n"
          "false, a repeated option as repeated lines; # at the\n"
          "start of a line is a comment (a value may hold #);\n"
          "options on the command line win over the file's",
          [field](const std::string& text, Target& t, std::string&) {
            t.*field = text;
            return true;
          }};
}

// The options that `text`, the contents of `file`, gives, as arguments
// "--key=value" ("--key" for a switch that is true). A line whose option,
// or one of its choice, is among `given` (names without --, from the
// command line) is left out. `check` applies one argument, returning the
// rules' problem; false with `error` ("FILE:LINE: " and the option's
// sentence, through `words`).
bool ConfigArguments(const std::string& text, const std::string& file,
                     const std::vector<cmdline::RuleBase>& rules,
                     const std::vector<std::string>& given,
                     const std::function<bool(const std::string& arg, cmdline::Problem&)>& check,
                     const std::function<std::string(const cmdline::Problem&)>& words,
                     std::vector<std::string>& args, std::string& error);

// The names of the long options in `args`, without --.
std::vector<std::string> GivenOptions(const std::vector<std::string>& args);

// `args` with "--config FILE" (given once) replaced by the file's options
// before the others, as ConfigArguments gives them; false with `error`,
// also for a file that cannot be read or is too large.
bool ExpandConfig(const std::vector<cmdline::RuleBase>& rules,
                  const std::function<bool(const std::string& arg, cmdline::Problem&)>& check,
                  const std::function<std::string(const cmdline::Problem&)>& words,
                  std::vector<std::string>& args, std::string& error);
