// The examples of README.md as a test takes them: its code blocks, the
// command lines of its shell blocks (continued lines joined, the comment
// apart), and the blocks that show a command's output ("$ zv3 ...", then
// what it prints).
#pragma once

#include <string>
#include <vector>

struct CodeBlock {
  int line = 0;      // of its opening fence, from 1
  std::string info;  // after the fence: "sh", "ini", or none
  std::vector<std::string> lines;
};

struct CommandLine {
  int line = 0;
  std::string text;     // as written, without its comment
  std::string comment;  // after "# ", or none
  // The text with each run of blanks as one space: how tables name it.
  std::string key;
};

struct ShownOutput {
  int line = 0;
  CommandLine command;             // after "$ "
  std::vector<std::string> lines;  // what it prints; a last "..." for more
};

std::vector<CodeBlock> CodeBlocks(const std::string& markdown);
// The command lines of a block of shell commands.
std::vector<CommandLine> CommandLines(const CodeBlock& block);
// A block that begins "$ ", as a shown output; false for any other.
bool AsShownOutput(const CodeBlock& block, ShownOutput& shown);
// `text` with each run of blanks as one space, and none at either end.
std::string Squeezed(const std::string& text);
