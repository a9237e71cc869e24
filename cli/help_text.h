// The pieces of zv3's --help texts that every command's help shares, and
// the program's own help, made from the command table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/firmware_option.h"
#include "cmdline/option_rules.h"
#include "cmdline/usage_line.h"
#include "transmitter/sensor_catalogue.h"

// Where an option's description begins: "  --port P            the ...".
constexpr size_t kOptionColumn = 22;
// The width of the help's running text, as an 80-column terminal shows
// it, and of an option's description beside its column.
constexpr size_t kHelpWidth = 79;
constexpr size_t kOptionHelpWidth = kHelpWidth - kOptionColumn;

// "Usage: zv3 COMMAND" and every option of `rules`, then `operands`, the
// arguments that are not options ("REG VALUE...").
std::string CommandUsage(const char* command, const std::vector<cmdline::RuleBase>& rules,
                         const std::string& operands = "");
template <typename Options>
std::string CommandUsage(const char* command, const cmdline::Rules<Options>& rules,
                         const std::string& operands = "") {
  return CommandUsage(command, rules.All(), operands);
}

// A command's options, with --firmware, which every command takes.
template <typename Options>
std::string OptionsHelp(const cmdline::Rules<Options>& rules) {
  return cmdline::RulesHelp(rules, kOptionColumn) + FirmwareOptionHelp();
}

// The exit statuses, the same for every command, from kExitStatuses: the
// account that the README gives too.
std::string ExitHelp();
// `text` (words between single spaces) in lines of at most `width`.
std::string WrapText(const std::string& text, size_t width);
// The same, where a list without spaces, such as a CSV header
// ("time,address,..."), may also break after one of its commas.
std::string WrapListText(const std::string& text, size_t width);
// What --json makes of a report, before the command's own lines on it.
std::string JsonHelp();

std::string ProgramHelp();
