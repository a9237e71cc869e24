// The firmware file's text: what it sets, and each way it is refused, with
// the line that is named.
#include "firmware/firmware_ini.h"

#include <gtest/gtest.h>

namespace {

using Kind = FirmwareFileProblem::Kind;

// The three values differ from each other and from those the cases set, so a number stored in the
// wrong place, or a setting not kept, shows up.
constexpr FirmwareCodes kStart = {{0x1111, 0x2222}, 0x3333};

TEST(FirmwareIniTest, SetsWhatItNamesAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    FirmwareCodes codes;
  };
  const Case cases[] = {
      {"empty file", "", kStart},
      {"section without settings", "[firmware]\n", kStart},
      {"all three, hexadecimal",
       "[firmware]\nunlock_word_1=0x1234\nunlock_word_2=0xABCD\nrestart_command=0x00FF\n",
       {{0x1234, 0xABCD}, 0x00FF}},
      {"decimal, and the bounds",
       "[firmware]\nunlock_word_1=0\nunlock_word_2=65535\n",
       {{0, 65535}, 0x3333}},
      {"hexadecimal bound, either case of x and digits",
       "[firmware]\nunlock_word_1 = 0XffFF\nrestart_command = 0x0000000a\n",
       {{0xFFFF, 0x2222}, 0x000A}},
      {"a leading zero is decimal, not octal",
       "[firmware]\nrestart_command=010\n",
       {{0x1111, 0x2222}, 10}},
      {"names are case-blind, as in Windows",
       "[Firmware]\nUNLOCK_WORD_2=7\n[FIRMWARE]\nRestart_Command=8\n",
       {{0x1111, 7}, 8}},
      {"Windows line ends, blanks, tabs, comments and a UTF-8 mark",
       "\xEF\xBB\xBF; from the firmware's release notes\r\n\r\n  [ firmware ]  \r\n"
       "# the unlock value\r\n\tunlock_word_1\t=\t0x5A56\t\r\n",
       {{0x5A56, 0x2222}, 0x3333}},
      {"no line end after the last line",
       "[firmware]\nrestart_command=0x5253",
       {{0x1111, 0x2222}, 0x5253}},
      {"the window tool's [lines] are no firmware settings, whatever they hold",
       "[lines]\nBr\xC3\xA1na = tcp://10.0.0.7:4001\nunlock_word_1 = x\n"
       "[firmware]\nunlock_word_1 = 5\n[Lines]\nrestart_command = nothing\n",
       {{5, 0x2222}, 0x3333}},
      {"line ends of a lone CR, as old Mac editors save",
       "; notes\r[firmware]\runlock_word_2=9\r\rrestart_command=10\r",
       {{0x1111, 9}, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirmwareCodes codes = kStart;
    FirmwareFileProblem problem;
    EXPECT_TRUE(ReadFirmwareIni(c.text, codes, problem));
    EXPECT_EQ(problem.kind, Kind::kNone);
    EXPECT_EQ(codes, c.codes);
  }
}

TEST(FirmwareIniTest, RefusesAMalformedFileWhole) {
  struct Case {
    const char* name;
    std::string text;
    FirmwareFileProblem problem;
  };
  const std::string section = "[firmware]\n";
  const Case cases[] = {
      {"value past 16 bits",
       section + "unlock_word_1=65536\n",
       {Kind::kBadNumber, 2, "unlock_word_1", "65536"}},
      {"hexadecimal past 16 bits",
       section + "restart_command=0x10000\n",
       {Kind::kBadNumber, 2, "restart_command", "0x10000"}},
      {"a number far too long",
       section + "restart_command=99999999999999999999999\n",
       {Kind::kBadNumber, 2, "restart_command", "99999999999999999999999"}},
      {"hexadecimal without 0x",
       section + "unlock_word_2=5A56\n",
       {Kind::kBadNumber, 2, "unlock_word_2", "5A56"}},
      {"0x alone", section + "unlock_word_2=0x\n", {Kind::kBadNumber, 2, "unlock_word_2", "0x"}},
      {"a sign", section + "unlock_word_1=-1\n", {Kind::kBadNumber, 2, "unlock_word_1", "-1"}},
      {"a comment after the value",
       section + "unlock_word_1=0x12 ; old\n",
       {Kind::kBadNumber, 2, "unlock_word_1", "0x12 ; old"}},
      {"no value", section + "unlock_word_1 =\n", {Kind::kBadNumber, 2, "unlock_word_1", ""}},
      {"a misspelt name",
       section + "unlock_word1=1\n",
       {Kind::kUnknownSetting, 2, "unlock_word1", ""}},
      {"a setting twice, in other case",
       section + "restart_command=1\nRESTART_COMMAND=1\n",
       {Kind::kRepeatedSetting, 3, "RESTART_COMMAND", ""}},
      {"a setting before the section",
       "unlock_word_1=1\n" + section,
       {Kind::kOutsideSection, 1, "unlock_word_1", ""}},
      {"another section",
       section + "unlock_word_1=1\n[port]\n",
       {Kind::kUnknownSection, 3, "port", ""}},
      {"a setting in another section after [firmware]",
       section + "[firmwar]\nunlock_word_1=1\n",
       {Kind::kUnknownSection, 2, "firmwar", ""}},
      {"[lines] keeps the file's rules",
       section + "[lines]\nBrána tcp://10.0.0.7:4001\n",
       {Kind::kNotALine, 3, "", "Brána tcp://10.0.0.7:4001"}},
      {"a line entry before any section",
       "Brána = tcp://10.0.0.7:4001\n[lines]\n",
       {Kind::kOutsideSection, 1, "Brána", ""}},
      {"an open section", "[firmware\n", {Kind::kNotALine, 1, "", "[firmware"}},
      {"text after the section", "[firmware] x\n", {Kind::kNotALine, 1, "", "[firmware] x"}},
      {"a line without =",
       section + "\nunlock_word_1 0x1234\n",
       {Kind::kNotALine, 3, "", "unlock_word_1 0x1234"}},
      {"a value without a name", section + " = 5\n", {Kind::kNotALine, 2, "", "= 5"}},
      {"a long line is quoted cut",
       section + std::string(60, 'x') + "\n",
       {Kind::kNotALine, 2, "", std::string(kMaxQuotedLength, 'x') + "..."}},
      {"a line is told by its number after lone CRs and CR LFs",
       "[firmware]\r\r\nunlock_word_1=1\runlock_word_1=2\n",
       {Kind::kRepeatedSetting, 4, "unlock_word_1", ""}},
      {"UTF-16 with its mark", std::string("\xFF\xFE[\0f\0", 6), {Kind::kWideText, 0, "", ""}},
      {"UTF-16 big-endian with its mark",
       std::string("\xFE\xFF\0[\0f", 6),
       {Kind::kWideText, 0, "", ""}},
      {"UTF-16 without its mark", std::string("[\0f\0i\0", 6), {Kind::kWideText, 0, "", ""}},
      {"UTF-16 big-endian without its mark, with a character past ASCII",
       std::string("\0[\0f\x01\x0D\0]", 8),
       {Kind::kWideText, 0, "", ""}},
      {"a NUL byte is told where it is",
       section + "unlock_word_1=1\r\nrestart_comm" + std::string(1, '\0') + "and=2\n",
       {Kind::kNulByte, 3, "", "", 13}},
      {"a NUL byte after characters past ASCII counts characters",
       "; čeština\n; ž" + std::string(1, '\0'),
       {Kind::kNulByte, 2, "", "", 4}},
      {"the UTF-8 mark is no character of the first line's",
       "\xEF\xBB\xBF[fi" + std::string(1, '\0') + "mware]\n",
       {Kind::kNulByte, 1, "", "", 4}},
      {"NULs on both sides of their pairs are no UTF-16",
       section + std::string("\0\0", 2),
       {Kind::kNulByte, 2, "", "", 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirmwareCodes codes = kStart;
    FirmwareFileProblem problem;
    EXPECT_FALSE(ReadFirmwareIni(c.text, codes, problem));
    EXPECT_EQ(problem.kind, c.problem.kind);
    EXPECT_EQ(problem.line, c.problem.line);
    EXPECT_EQ(problem.name, c.problem.name);
    EXPECT_EQ(problem.text, c.problem.text);
    EXPECT_EQ(problem.column, c.problem.column);
    // Nothing of a refused file is taken, not even its good lines.
    EXPECT_EQ(codes, kStart);
  }
}

}  // namespace
