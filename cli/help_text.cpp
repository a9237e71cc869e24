/*
 * Builds the help texts as strings, without printing them. Running text goes through one greedy
 * wrapper, while the command list is padded into a column and left unwrapped. The exit statuses
 * and the command list are made from their tables, so a new row reaches the help without a change
 * here.
 */
#include "cli/help_text.h"

#include <algorithm>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/firmware_option.h"

namespace {

// "  info    identity, ...": the commands' names in a column this wide.
constexpr size_t kCommandColumn = 10;

// Greedy, a word at a time; with `atCommas` a word may also end a line
// after a comma of its own.
std::string Wrapped(const std::string& text, size_t width, bool atCommas) {
  std::string wrapped, line;
  bool spaced = false;  // the next piece follows a space
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = std::min(text.find(' ', at), text.size());
    const size_t comma = atCommas ? text.find(',', at) : std::string::npos;
    // A comma ends the piece only if it comes before the next space, and it stays with that piece.
    // At width 8, "time,address" gives "time," (5 characters); "address" would bring the line to
    // 12, so it starts a new one.
    const size_t end = comma < space ? comma + 1 : space;
    const std::string piece = text.substr(at, end - at);
    const size_t gap = line.empty() || !spaced ? 0 : 1;
    // An empty line takes a piece of any length, so a word longer than the width stands unbroken
    // on a line of its own.
    if (!line.empty() && line.size() + gap + piece.size() > width) {
      wrapped += line + "\n";
      line.clear();
    }
    line += (line.empty() || !spaced ? "" : " ") + piece;
    // In "a, b" the comma's end is also the space, so the piece counts as spaced and the space is
    // skipped.
    spaced = end == space;
    at = spaced ? space + 1 : end;
  }
  return wrapped + line;
}

}  // namespace

std::string CommandUsage(const char* command, const std::vector<cmdline::RuleBase>& rules,
                         const std::string& operands) {
  return cmdline::UsageLine(std::string("zv3 ") + command, rules, operands, kHelpWidth);
}

std::string ExitHelp() {
  std::string text = "Exit status:";
  for (const ExitStatus& status : kExitStatuses)
    text += " " + std::to_string(status.code) + " " + status.meaning + ";";
  // Turns the last status's semicolon into the full stop.
  text.back() = '.';
  return WrapText(text, kHelpWidth) + "\n";
}

std::string WrapText(const std::string& text, size_t width) { return Wrapped(text, width, false); }

std::string WrapListText(const std::string& text, size_t width) {
  return Wrapped(text, width, true);
}

std::string JsonHelp() {
  return "a JSON object instead (ASCII, other characters as \\u\n"
         "escapes); a failure is {\"error\": ..., \"exit_code\": ...}";
}

std::string ProgramHelp() {
  std::string commands;
  for (const CommandRow& command : Commands()) {
    std::string name = std::string("  ") + command.name;
    // "  info" is 6 characters and gets 4 spaces; a name that fills the column still gets one.
    name.append(name.size() < kCommandColumn ? kCommandColumn - name.size() : 1, ' ');
    commands += name + command.summary + "\n";
  }
  return "Usage: zv3 COMMAND [OPTION]...\n"
         "Sets up and reads a ZV3 temperature transmitter on a serial line, as the\n"
         "window tool does, from the command line: on a serial port of this computer,\n"
         "or through a serial device server or a Modbus TCP gateway on the network.\n"
         "\n"
         "Commands:\n" +
         commands +
         "\n"
         "zv3 COMMAND --help tells more; zv3 --version tells the version.\n"
         "\n"
         "Option of every command:\n" +
         FirmwareOptionHelp() + "\n" + ExitHelp();
}
