// The window tool's message about a firmware file it cannot use: where,
// which line, and what, for each way a file is refused.
#include "config/firmware_message.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Kind = FirmwareFileProblem::Kind;

// Compares the whole message, so the line breaks and the closing advice are fixed along with the
// sentence. 0x1FFFF is 131071, more than the 65535 that 16 bits hold.
TEST(FirmwareMessageTest, NamesTheFileTheLineAndWhatIsWrong) {
  FirmwareFile file;
  file.path = "C:\\Nástroje\\zv3config.ini";
  file.problem = {Kind::kBadNumber, 3, "unlock_word_2", "0x1FFFF"};
  EXPECT_EQ(FirmwareMessage(file),
            "Soubor s hodnotami firmwaru nelze použít:\n"
            "C:\\Nástroje\\zv3config.ini\n\n"
            "Řádek 3: Hodnota „0x1FFFF“ nastavení unlock_word_2 není 16bitové číslo (0 až 65535, "
            "šestnáctkově 0x0000 až 0xFFFF).\n\n"
            "ZV3 config se ukončí. Opravte nebo odstraňte tento soubor.");
}

TEST(FirmwareMessageTest, AStraySettingOrSectionNamesTheFilesSections) {
  FirmwareFile file;
  file.path = "zv3config.ini";
  file.problem = {Kind::kUnknownSection, 4, "port", ""};
  EXPECT_NE(FirmwareMessage(file).find(
                "Řádek 4: Neznámá sekce [port]; soubor má sekce [firmware] a [lines]."),
            std::string::npos);
  file.problem = {Kind::kOutsideSection, 1, "Brána", ""};
  EXPECT_NE(
      FirmwareMessage(file).find(
          "Řádek 1: Nastavení Brána stojí mimo sekci; patří do sekce [firmware] nebo [lines]."),
      std::string::npos);
}

TEST(FirmwareMessageTest, EveryProblemHasItsOwnSentence) {
  const FirmwareFileProblem problems[] = {
      {Kind::kUnreadable, 0, "", "Permission denied"},
      {Kind::kTooLarge, 0, "", "1 MiB"},
      {Kind::kWideText, 0, "", ""},
      {Kind::kNulByte, 3, "", "", 13},
      {Kind::kNotALine, 2, "", "unlock"},
      {Kind::kUnknownSection, 2, "port", ""},
      {Kind::kOutsideSection, 1, "unlock_word_1", ""},
      {Kind::kUnknownSetting, 2, "unlock", ""},
      {Kind::kRepeatedSetting, 3, "restart_command", ""},
      {Kind::kBadNumber, 2, "restart_command", ""},
      {Kind::kBadNumber, 2, "restart_command", "x"},
  };
  std::set<std::string> messages;
  for (const FirmwareFileProblem& problem : problems) {
    FirmwareFile file;
    file.path = "zv3config.ini";
    file.problem = problem;
    const std::string message = FirmwareMessage(file);
    SCOPED_TRACE(message);
    EXPECT_TRUE(messages.insert(message).second);
    const bool lineShown =
        message.find("Řádek " + std::to_string(problem.line) + ": ") != std::string::npos;
    EXPECT_EQ(lineShown, problem.line > 0);
    EXPECT_NE(message.find(problem.name), std::string::npos);
    if (!problem.text.empty()) {
      EXPECT_NE(message.find(problem.text), std::string::npos);
    }
  }
}

}  // namespace
