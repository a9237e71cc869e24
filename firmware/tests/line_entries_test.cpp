// The window tool's [lines]: which entries are listed and as what, which
// are left out and why, and that the file's own rules hold for them.
#include "firmware/line_entries.h"

#include <gtest/gtest.h>

namespace {

using Kind = LineEntryProblem::Kind;
using Refusal = LineAddressRefusal::Kind;

constexpr DeviceNaming kWin32 = DeviceNaming::kWin32;

LineAddress Network(LineKind kind, const char* host, uint16_t port) {
  return LineAddress{kind, "", host, port};
}

struct Listed {
  const char* name;
  const char* shown;
  LineAddress address;
  int line;
};

TEST(LineEntriesTest, EachEntryIsListedInTheFilesOrderByItsName) {
  const std::string text =
      "; the plant's gateways\r\n"
      "[firmware]\r\n"
      "unlock_word_1 = 0x1234\r\n"
      "[lines]\r\n"
      "Rozvaděč 2=tcp://10.0.0.7:4001\r\n"
      "  Brána\t=\tmodbus-tcp://[fd00::7]  \r\n"
      "# the bench\r\n"
      "Stanice = com3\r\n"
      "Hala=rfc2217://Moxa.Plant:950\r\n"
      "[LINES]\r\n"
      "a = b = modbus-tcp://gw:1502\r\n";
  LineEntries entries;
  FirmwareFileProblem problem;
  ASSERT_TRUE(ReadLineEntries(text, kWin32, entries, problem));
  EXPECT_EQ(problem.kind, FirmwareFileProblem::Kind::kNone);
  const Listed listed[] = {
      {"Rozvaděč 2", "Rozvad\xEC\xE8 2", Network(LineKind::kRtuOverTcp, "10.0.0.7", 4001), 5},
      {"Brána", "Br\xE1na", Network(LineKind::kModbusTcp, "fd00::7", kModbusTcpPort), 6},
      {"Stanice", "Stanice", SerialLineAddress("\\\\.\\COM3"), 8},
      {"Hala", "Hala", Network(LineKind::kRfc2217, "moxa.plant", 950), 9},
  };
  ASSERT_EQ(entries.lines.size(), std::size(listed));
  for (size_t i = 0; i < std::size(listed); ++i) {
    SCOPED_TRACE(listed[i].name);
    EXPECT_EQ(entries.lines[i].name, listed[i].name);
    EXPECT_EQ(entries.lines[i].shown, listed[i].shown);
    EXPECT_EQ(entries.lines[i].address, listed[i].address);
    EXPECT_EQ(entries.lines[i].line, listed[i].line);
  }
  // The first "=" ends the name: "b = modbus-tcp://..." is no line.
  ASSERT_EQ(entries.problems.size(), 1u);
  EXPECT_EQ(entries.problems[0].kind, Kind::kBadAddress);
  EXPECT_EQ(entries.problems[0].line, 11);
  EXPECT_EQ(entries.problems[0].name, "a");
}

TEST(LineEntriesTest, AFileWithoutLinesListsNone) {
  for (const char* text : {"", "[firmware]\nrestart_command = 1\n", "[lines]\n; none yet\n"}) {
    LineEntries entries;
    FirmwareFileProblem problem;
    EXPECT_TRUE(ReadLineEntries(text, kWin32, entries, problem)) << text;
    EXPECT_TRUE(entries.lines.empty()) << text;
    EXPECT_TRUE(entries.problems.empty()) << text;
  }
}

struct LeftOut {
  const char* what;
  std::string entry;
  Kind kind;
  const char* name;
  Refusal refusal;  // of kBadAddress
  int column;       // of kNotUtf8
};

// Each entry below stands on line 3, after a good one on line 2 that stays
// listed alone.
TEST(LineEntriesTest, AnEntryThatCannotBeUsedIsToldAndLeftOutAndTheOthersStay) {
  const std::string longName(kMaxLineNameLength + 1, 'n');
  const LeftOut cases[] = {
      {"a port that needs one", "Hala = tcp://10.0.0.8", Kind::kBadAddress, "Hala",
       Refusal::kNoPort, 0},
      {"no URL", "Hala =", Kind::kBadAddress, "Hala", Refusal::kEmpty, 0},
      {"an unknown scheme", "Hala = udp://10.0.0.8:1", Kind::kBadAddress, "Hala",
       Refusal::kUnknownScheme, 0},
      {"a host that is no name", "Hala = tcp://h\xC3\xA1la:1", Kind::kBadAddress, "Hala",
       Refusal::kBadHostName, 0},
      {"a COM port past 255", "Hala = COM256", Kind::kBadAddress, "Hala", Refusal::kComNumber, 0},
      {"a path, which Windows names no device with", "Hala = /dev/ttyUSB0", Kind::kBadAddress,
       "Hala", Refusal::kNotWin32Device, 0},
      {"the name again, in other case", "BRáNA = tcp://10.0.0.8:1", Kind::kRepeatedName, "BRáNA",
       Refusal::kEmpty, 0},
      {"a name of no UTF-8, told where", "  Br\xE1na = tcp://10.0.0.8:1", Kind::kNotUtf8,
       "Br\xEF\xBF\xBDna", Refusal::kEmpty, 5},
      {"a URL of no UTF-8, told where", "Žár = tcp://h\xE1:1", Kind::kNotUtf8, "Žár",
       Refusal::kEmpty, 14},
      {"a name the box cannot show", "Цех 1 = tcp://10.0.0.8:1", Kind::kNameNotShown, "Цех 1",
       Refusal::kEmpty, 0},
      {"a control character in the name", "Br\x1B\xC3\xA1na = tcp://10.0.0.8:1",
       Kind::kNameNotShown, "Br\x1B\xC3\xA1na", Refusal::kEmpty, 0},
      {"a name too long for the box", longName + " = tcp://10.0.0.8:1", Kind::kNameTooLong, nullptr,
       Refusal::kEmpty, 0},
  };
  for (const LeftOut& c : cases) {
    SCOPED_TRACE(c.what);
    LineEntries entries;
    FirmwareFileProblem problem;
    ASSERT_TRUE(ReadLineEntries("[lines]\nBrána = tcp://10.0.0.7:4001\n" + c.entry + "\n", kWin32,
                                entries, problem));
    ASSERT_EQ(entries.lines.size(), 1u);
    EXPECT_EQ(entries.lines[0].name, "Brána");
    ASSERT_EQ(entries.problems.size(), 1u);
    const LineEntryProblem& told = entries.problems[0];
    EXPECT_EQ(told.kind, c.kind);
    EXPECT_EQ(told.line, 3);
    EXPECT_EQ(told.name, c.name ? c.name : std::string(kMaxQuotedLength, 'n') + "...");
    if (c.kind == Kind::kNameNotShown) {
      EXPECT_EQ(told.character, c.name[0] == 'B' ? "\x1B" : "Ц");
    }
    if (c.kind == Kind::kBadAddress) {
      EXPECT_EQ(told.refusal.kind, c.refusal);
    }
    EXPECT_EQ(told.column, c.column);
    EXPECT_EQ(told.firstLine, c.kind == Kind::kRepeatedName ? 2 : 0);
  }
}

TEST(LineEntriesTest, ANameOfTheLongestLengthInCharactersIsListed) {
  std::string name;
  for (size_t i = 0; i < kMaxLineNameLength; ++i)
    name += "č";  // two bytes each
  LineEntries entries;
  FirmwareFileProblem problem;
  ASSERT_TRUE(ReadLineEntries("[lines]\n" + name + "=COM1\n", kWin32, entries, problem));
  ASSERT_EQ(entries.lines.size(), 1u);
  EXPECT_EQ(entries.lines[0].name, name);
}

// A bad entry leaves the name free: the next entry of that name is listed.
TEST(LineEntriesTest, TheFirstUsableEntryOfANameIsListed) {
  LineEntries entries;
  FirmwareFileProblem problem;
  ASSERT_TRUE(ReadLineEntries("[lines]\nHala=tcp://x\nHala=tcp://x:1\nhala=tcp://y:1\n", kWin32,
                              entries, problem));
  ASSERT_EQ(entries.lines.size(), 1u);
  EXPECT_EQ(entries.lines[0].line, 3);
  ASSERT_EQ(entries.problems.size(), 2u);
  EXPECT_EQ(entries.problems[0].kind, Kind::kBadAddress);
  EXPECT_EQ(entries.problems[1].kind, Kind::kRepeatedName);
  EXPECT_EQ(entries.problems[1].firstLine, 3);
}

TEST(LineEntriesTest, AFileThatBreaksTheFilesRulesIsRefusedWhole) {
  struct Case {
    const char* what;
    std::string text;
    FirmwareFileProblem::Kind kind;
    int line;
  };
  using FileKind = FirmwareFileProblem::Kind;
  const Case cases[] = {
      {"an entry without =", "[lines]\nBrána=COM1\nHala tcp://x:1\n", FileKind::kNotALine, 3},
      {"an entry without a name", "[lines]\n= tcp://x:1\n", FileKind::kNotALine, 2},
      {"an entry before any section", "Hala = tcp://x:1\n[lines]\n", FileKind::kOutsideSection, 1},
      {"another section", "[lines]\nHala=COM1\n[line]\n", FileKind::kUnknownSection, 3},
      {"a NUL byte", "[lines]\nHala=CO" + std::string(1, '\0') + "M1\n", FileKind::kNulByte, 2},
      {"UTF-16", std::string("\xFF\xFE[\0l\0", 6), FileKind::kWideText, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineEntries entries;
    entries.lines.push_back({"kept", "kept", SerialLineAddress("\\\\.\\COM9"), 1});
    FirmwareFileProblem problem;
    EXPECT_FALSE(ReadLineEntries(c.text, kWin32, entries, problem));
    EXPECT_EQ(problem.kind, c.kind);
    EXPECT_EQ(problem.line, c.line);
    ASSERT_EQ(entries.lines.size(), 1u);
    EXPECT_EQ(entries.lines[0].name, "kept");
  }
}

}  // namespace
