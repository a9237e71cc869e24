// cli/: zv3, the command line: the command table, arguments, help, a file a command.
//
// A command of zv3, as one row of the command table (command_table.cpp):
// its name and summary, the rules of its options, its positional arguments,
// the check of what single options cannot tell, its help and the function
// that runs it. Each command's options are a type of its own; the row
// hides it, so that the table, the parser and main know no command by name.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/config_file.h"
#include "cli/link_options.h"
#include "cmdline/option_rules.h"
#include "transmitter/sensor_catalogue.h"

// The parts of a command, with its options type.
template <typename Options>
struct CommandParts {
  const char* name;
  const char* summary;  // one line of zv3 --help
  cmdline::Rules<Options> (*rules)(const SensorCatalogue& catalogue);
  // The arguments that are not options; null: it takes none.
  bool (*positional)(size_t position, const std::string& value, Options& options, std::string& why);
  // What a command line needs beyond single options; null: nothing.
  bool (*check)(const Options& options, std::string& error);
  std::string (*help)(const SensorCatalogue& catalogue);
  // Prints the command's report and errors; returns the exit status.
  int (*run)(const Options& options, const SensorCatalogue& catalogue);
};

// One row of the table, whatever its options type.
struct CommandRow {
  const char* name;
  const char* summary;
  // The command's arguments, after its name, as its options in `options`;
  // false with `error` (one sentence) when they are not accepted.
  std::function<bool(const std::vector<std::string>& args, const SensorCatalogue& catalogue,
                     std::any& options, std::string& error)>
      parse;
  std::string (*help)(const SensorCatalogue& catalogue);
  std::function<int(const std::any& options, const SensorCatalogue& catalogue)> run;
  // Its option rules, whatever its options type: for the completion script.
  std::function<std::vector<cmdline::RuleBase>(const SensorCatalogue& catalogue)> rules;
};

// The sentence for a command line of `command` that the rules refuse,
// with where to look for help.
std::string UsageError(const char* command, const cmdline::Problem& problem);

template <typename Options>
CommandRow Row(const CommandParts<Options>& parts) {
  auto parse = [parts](const std::vector<std::string>& args, const SensorCatalogue& catalogue,
                       std::any& options, std::string& error) {
    cmdline::Grammar<Options> grammar;
    grammar.rules = parts.rules(catalogue);
    if (parts.positional != nullptr) grammar.positional = parts.positional;
    Options parsed;
    cmdline::Problem problem;
    std::vector<std::string> all = args;
    if constexpr (requires { parsed.configFile; }) {
      // Each line's option is applied as it comes, to tell its line; what
      // the whole needs (a required option) is the command line's to tell.
      Options lines;
      auto check = [&](const std::string& arg, cmdline::Problem& found) {
        return cmdline::ParseRules(grammar.rules.All(), false, {}, {arg}, &lines, found) ||
               found.kind == cmdline::Problem::kMissingOption;
      };
      auto words = [&](const cmdline::Problem& found) { return UsageError(parts.name, found); };
      if (!ExpandConfig(grammar.rules.All(), check, words, all, error)) return false;
    }
    if (!cmdline::Parse(grammar, all, parsed, problem)) {
      error = UsageError(parts.name, problem);
      return false;
    }
    // Every command that reaches a transmitter: what its line refuses.
    if constexpr (requires { parsed.link; }) {
      if (!CheckLink(parsed.link, problem)) {
        error = UsageError(parts.name, problem);
        return false;
      }
    }
    if (parts.check != nullptr && !parts.check(parsed, error)) return false;
    options = std::move(parsed);
    return true;
  };
  auto run = [parts](const std::any& options, const SensorCatalogue& catalogue) {
    return parts.run(std::any_cast<const Options&>(options), catalogue);
  };
  auto rules = [parts](const SensorCatalogue& catalogue) { return parts.rules(catalogue).All(); };
  return {parts.name, parts.summary, parse, parts.help, run, rules};
}

// The table, in the order of zv3 --help.
const std::vector<CommandRow>& Commands();
// The row named `name`; null for none.
const CommandRow* FindCommand(const std::string& name);
