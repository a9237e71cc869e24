// What zv3 refuses before it sends anything, and its help.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "cli/tests/zv3_program.h"
#include "tests/support/text_lines.h"
#include "version.h"

namespace {

// The simulator runs only to show, by its empty log, that none of these command lines reached the
// transmitter.
TEST_F(Zv3ProgramTest, BadArgumentsSendNothing) {
  StartSim();
  // Each command line goes with a part of the message that must tell why it was refused. The last
  // is written without On, so that it names no port.
  const std::pair<Args, const char*> bad[] = {
      {On("info", {"--address", "0"}), "--address"},
      {On("set", {"--filter", "3", "--sensor", "Pt 1000"}), "not a sensor type of the catalogue"},
      {On("set", {"--filter", "31", "--wiring", "2"}), "--filter"},
      {On("set", {"--wiring", "2", "--new-baud", "300"}), "--new-baud"},
      {On("set", {"--wiring", "2", "--new-parity", "space"}), "--new-parity"},
      {On("set", {"--wiring", "2", "--frobnicate"}), "no option --frobnicate"},
      {On("set"), "nothing to set"},
      {On("log", {"--interval", "-1"}), "--interval"},
      {On("log", {"--address", "0"}), "\"0\" is not"},
      {On("log", {"--address", "1,248"}), "\"248\" is not"},
      {On("log", {"--address", "3,3"}), "the address 3 is listed twice"},
      {On("log", {"--address", "5-2"}), "\"5-2\" is not a range"},
      {On("log", {"--address", "1,x"}), "\"x\" is not"},
      {On("log", {"--address", "1,2", "--all"}), "give no --address"},
      {On("log", {"--mqtt", "http://127.0.0.1/plant"}), "is not an MQTT URL"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1"}), "no topic prefix"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1:0/plant"}), "is not ':' and a port"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1/plant/#"}), "wildcard"},
      {On("log", {"--mqtt", "mqtts://127.0.0.1/plant", "--mqtt-ca", "/nonexistent/ca.crt"}),
       "the CA file \"/nonexistent/ca.crt\" cannot be read"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1/plant", "--mqtt-password-file", "/nonexistent"}),
       "the password file \"/nonexistent\" cannot be read"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1/plant", "--mqtt-cert", "c.pem"}), "mqtts://"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1/plant", "--mqtt-client-id", "a/b"}),
       "is not a client id"},
      {On("log", {"--mqtt-user", "gateway"}), "go with --mqtt URL"},
      {On("scan", {"--wait", "0"}), "--wait"},
      {{"set", "--wiring", "2"}, "--port is required"},
  };
  for (const auto& [args, reason] : bad) {
    const ProgramResult run = RunZv3(args);
    EXPECT_EQ(run.status, 2) << reason;
    // Searching backwards from position 0 can match only there, so this asks whether the message
    // begins with "zv3: ".
    EXPECT_EQ(run.err.rfind("zv3: ", 0), 0u) << run.err;
    EXPECT_TRUE(Contains(run.err, reason)) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // One check after all the runs is enough, as the log keeps what any of them had sent.
  EXPECT_TRUE(sim->LogLines().empty());
}

// The paragraph that begins with "Exit status:" in `text`.
std::string ExitParagraph(const std::string& text) {
  // Gives "" when there is no such paragraph. Two missing ones would compare equal, so the caller
  // first makes sure that the program's own account holds text.
  const size_t start = text.find("Exit status:");
  if (start == std::string::npos) return "";
  const size_t end = text.find("\n\n", start);
  // Keeps the first newline of the blank line: in "Exit status: x\n\ny" the blank line is found at
  // 14, and 15 characters are returned. A paragraph that ends the text with a single newline
  // therefore compares equal to the same one in the middle of a text.
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
}

// One account of the exit statuses: the program's help, every command's
// and the README give the same, word for word and line for line. Every
// command lists --firmware, which every command takes.
TEST(Zv3HelpTest, TheExitStatusesAreOneAccountEverywhere) {
  const ProgramResult help = RunZv3({"--help"});
  const std::string account = ExitParagraph(help.out);
  std::string words = account;
  // A phrase is then found wherever the lines break, while `account` keeps its breaks for the
  // comparison line for line.
  std::replace(words.begin(), words.end(), '\n', ' ');
  ASSERT_TRUE(Contains(words, " 130 a scan stopped by Ctrl-C (")) << help.out;
  // The commands come from the help itself, so a new one is checked without a change here. The
  // list ends at the blank line before "zv3 COMMAND".
  for (const std::string& line : Lines(help.out.substr(0, help.out.find("\n\nzv3 COMMAND")))) {
    if (line.rfind("  ", 0) != 0) continue;  // not a command of the list
    // From "  scan    find a ZV3" this takes the characters from 2 up to the space at 6: "scan". A
    // description wrapped onto a deeper indented line would give an empty name, so each command
    // must keep to one line.
    const std::string command = line.substr(2, line.find(' ', 2) - 2);
    const std::string commandHelp = RunZv3({command, "--help"}).out;
    EXPECT_EQ(ExitParagraph(commandHelp), account) << command;
    // The newline ties the option to the start of a line, so a mention within another option's
    // text does not count.
    EXPECT_EQ(Count(commandHelp, "\n  --firmware FILE "), 1u) << command;
  }
  EXPECT_EQ(ExitParagraph(FileContents(ZV3_README)), account);
  for (const std::string& line : Lines(account))
    EXPECT_LE(line.size(), 79u) << line;
}

// No simulator is started and no --port given: help and version must work without either.
TEST_F(Zv3ProgramTest, HelpForEachCommand) {
  for (const char* command : {"info", "set", "log", "scan"}) {
    const ProgramResult help = RunZv3({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: zv3 ") + command, 0), 0u) << help.out;
  }
  const ProgramResult help = RunZv3({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Contains(help.out, "scan    find a ZV3")) << help.out;
  const ProgramResult version = RunZv3({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("zv3 ") + kVersion + "\n");
}

}  // namespace
