// Finding and reading the firmware file: named, or beside the program, as
// each program reads it at start.
#include "firmware/firmware_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "firmware/firmware_problem_text.h"
#include "platform/program_file.h"

namespace {

using Kind = FirmwareFileProblem::Kind;

// zv3config.ini beside this test program, removed again at the end.
class BesideProgram : public ::testing::Test {
 protected:
  // Reads once just to learn the path, which is filled in even when the file is absent, then
  // removes a file left by an earlier run so that each test starts without one.
  void SetUp() override {
    path = ReadFirmwareFileBesideProgram().path;
    ASSERT_EQ(path.substr(path.size() - std::string(kFirmwareFileName).size()), kFirmwareFileName);
    std::remove(path.c_str());
  }
  void TearDown() override { std::remove(path.c_str()); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // reader opens it. Binary mode keeps the line ends as given.
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  std::string path;
};

// Beside the program, an absent file is no problem, unlike a file that was named.
TEST_F(BesideProgram, NoFileMeansTheBuildsValues) {
  const FirmwareFile file = ReadFirmwareFileBesideProgram();
  EXPECT_FALSE(file.found);
  EXPECT_TRUE(file.Usable());
  EXPECT_EQ(file.codes, kBuiltFirmwareCodes);
}

TEST_F(BesideProgram, AFileThereIsReadOverTheBuildsValues) {
  Write("[firmware]\r\nrestart_command=0x00FF\r\n");
  const FirmwareFile file = ReadFirmwareFileBesideProgram();
  EXPECT_TRUE(file.found);
  ASSERT_TRUE(file.Usable());
  EXPECT_EQ(file.codes.restart, 0x00FF);
  EXPECT_EQ(file.codes.unlock[0], kBuiltFirmwareCodes.unlock[0]);
  EXPECT_EQ(file.codes.unlock[1], kBuiltFirmwareCodes.unlock[1]);
}

TEST_F(BesideProgram, TheTextIsKeptForTheReadersOfTheOtherSections) {
  const std::string text = "[lines]\nGateway = modbus-tcp://[fd00::7]\n";
  Write(text);
  const FirmwareFile file = ReadFirmwareFileBesideProgram();
  ASSERT_TRUE(file.Usable());
  EXPECT_EQ(file.text, text);
  EXPECT_EQ(file.codes, kBuiltFirmwareCodes);
}

// A section or a setting astray is told with the sections the file has.
TEST(FirmwareFileTest, AStraySettingOrSectionNamesTheFilesSections) {
  FirmwareFile file;
  file.path = "zv3config.ini";
  file.problem = {Kind::kUnknownSection, 4, "port", ""};
  EXPECT_EQ(FirmwareProblemText(file),
            "the firmware file zv3config.ini, line 4 has an unknown section [port]; its sections "
            "are [firmware] and [lines]");
  file.problem = {Kind::kOutsideSection, 1, "Gateway", ""};
  EXPECT_EQ(FirmwareProblemText(file),
            "the firmware file zv3config.ini, line 1 sets Gateway outside a section; put it under "
            "[firmware] or [lines]");
}

TEST_F(BesideProgram, AMalformedFileIsAProblemNamingFileAndLine) {
  Write("[firmware]\nunlock_word_1=0x123456\n");
  const FirmwareFile file = ReadFirmwareFileBesideProgram();
  EXPECT_TRUE(file.found);
  EXPECT_FALSE(file.Usable());
  EXPECT_EQ(file.codes, kBuiltFirmwareCodes);
  EXPECT_EQ(FirmwareProblemText(file),
            "the firmware file " + path +
                ", line 2 gives unlock_word_1 the value \"0x123456\", which is no 16-bit number "
                "(0-65535, or 0x0000-0xFFFF)");
}

TEST_F(BesideProgram, AFileLargerThanItsLimitIsAProblemReadNoFurther) {
  Write("[firmware]\n" + std::string(kSettingsFileLimit, ';'));
  const FirmwareFile file = ReadFirmwareFileBesideProgram();
  EXPECT_TRUE(file.found);
  EXPECT_EQ(file.problem.kind, Kind::kTooLarge);
  EXPECT_EQ(FirmwareProblemText(file), "the firmware file " + path + " is larger than 1 MiB");
}

// A missing folder gives ENOENT too, so the read counts as absent, yet a named file still gets a
// problem with the system's reason.
TEST(FirmwareFileTest, ANamedFileThatIsNotThereIsAProblem) {
  const FirmwareFile file = ReadFirmwareFile("no-such-folder/zv3config.ini");
  EXPECT_FALSE(file.found);
  EXPECT_FALSE(file.Usable());
  EXPECT_EQ(file.problem.kind, Kind::kUnreadable);
  EXPECT_FALSE(file.problem.text.empty());
}

// Some C libraries open a folder and fail at the first read, others fail at the open; both ways
// end in kUnreadable.
TEST(FirmwareFileTest, AFolderIsUnreadable) {
  const FirmwareFile file = ReadFirmwareFile(".");
  EXPECT_EQ(file.problem.kind, Kind::kUnreadable);
  EXPECT_NE(FirmwareProblemText(file).find("the firmware file . cannot be read: "),
            std::string::npos);
}

}  // namespace
