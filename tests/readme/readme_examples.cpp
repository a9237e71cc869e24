/*
 * Parses Markdown into fenced blocks, and a block into either shell commands or one command with
 * its shown output. CommandLines and AsShownOutput each take a block from CodeBlocks and pass the
 * command through Split, which parts off the comment and makes the key with Squeezed. Line numbers
 * are carried along so that a command can be traced to its place in the text.
 */
#include "tests/readme/readme_examples.h"

#include <sstream>

namespace {

constexpr char kFence[] = "```";
constexpr char kPrompt[] = "$ ";

// The line without a comment that begins outside quotes, after a blank.
CommandLine Split(int number, const std::string& line) {
  CommandLine command;
  command.line = number;
  char quote = 0;
  size_t end = line.size();
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      // Only the kind of quote that opened a string closes it, so the # in 'a " # b' stays in the
      // command.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '#' && (i == 0 || line[i - 1] == ' ')) {
      end = i;
      command.comment = Squeezed(line.substr(i + 1));
      break;
    }
  }
  command.text = line.substr(0, end);
  command.key = Squeezed(command.text);
  return command;
}

}  // namespace

std::string Squeezed(const std::string& text) {
  std::string squeezed;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t';
    // Skipping these blanks leaves at most one space at the end, which the single pop_back below
    // removes.
    if (blank && (squeezed.empty() || squeezed.back() == ' ')) continue;
    squeezed += blank ? ' ' : c;
  }
  if (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  return squeezed;
}

std::vector<CodeBlock> CodeBlocks(const std::string& markdown) {
  std::vector<CodeBlock> blocks;
  std::istringstream stream(markdown);
  bool inside = false;
  int number = 0;
  for (std::string line; std::getline(stream, line);) {
    ++number;
    if (line.rfind(kFence, 0) == 0) {
      // sizeof counts the terminating zero, hence the 1 taken off. A block without a closing fence
      // runs to the end of the text.
      if (!inside) blocks.push_back({number, line.substr(sizeof kFence - 1), {}});
      inside = !inside;
      continue;
    }
    if (inside) blocks.back().lines.push_back(line);
  }
  return blocks;
}

std::vector<CommandLine> CommandLines(const CodeBlock& block) {
  std::vector<CommandLine> commands;
  std::string pending;
  int first = 0;
  for (size_t i = 0; i < block.lines.size(); ++i) {
    const std::string& line = block.lines[i];
    if (pending.empty()) first = block.line + 1 + int(i);
    // A backslash at the end continues the command on the next line.
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1) + " ";
      continue;
    }
    pending += line;
    if (Squeezed(pending).empty()) {
      pending.clear();
      continue;
    }
    commands.push_back(Split(first, pending));
    pending.clear();
  }
  return commands;
}

bool AsShownOutput(const CodeBlock& block, ShownOutput& shown) {
  // On false, `shown` is left untouched.
  if (!block.info.empty() || block.lines.empty() || block.lines[0].rfind(kPrompt, 0) != 0) {
    return false;
  }
  shown.line = block.line;
  shown.command = Split(block.line + 1, block.lines[0].substr(sizeof kPrompt - 1));
  shown.lines.assign(block.lines.begin() + 1, block.lines.end());
  return true;
}
