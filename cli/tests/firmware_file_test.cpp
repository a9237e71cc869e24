// zv3's firmware file: --firmware FILE, or zv3config.ini beside the program
// (a copy of zv3 in a folder of its own), against the simulated transmitter
// holding the same or other codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "cli/firmware_option.h"
#include "cli/tests/zv3_process.h"
#include "sim/tests/sim_process.h"

namespace {

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

// Hexadecimal and decimal are mixed on purpose of coverage: 0x1234 is 4660 and 0x00FF is 255, the
// decimal forms in which the simulator's log shows them, and 43981 is decimal already.
constexpr char kOtherCodes[] =
    "[firmware]\nunlock_word_1 = 0x1234\nunlock_word_2 = 43981\nrestart_command = 0x00FF\n";

TEST(FirmwareOptionTest, IsTakenOutOfTheCommandLineWhereverItStands) {
  struct Case {
    Args args;
    Args rest;
    std::string path;
  };
  // The option is taken in both its forms, with the value as the next argument or after "=", and
  // the arguments left keep their order. The last case has no option and must come through
  // unchanged.
  const Case cases[] = {
      {{"set", "--firmware", "a.ini", "--port", "COM5"}, {"set", "--port", "COM5"}, "a.ini"},
      {{"set", "--port", "COM5", "--firmware=b c.ini"}, {"set", "--port", "COM5"}, "b c.ini"},
      {{"--firmware", "a.ini", "info"}, {"info"}, "a.ini"},
      {{"info", "--port", "COM5"}, {"info", "--port", "COM5"}, ""},
  };
  for (const Case& c : cases) {
    // A copy, because the call removes the option and its value from the list it is given.
    Args args = c.args;
    std::optional<std::string> path;
    std::string error;
    EXPECT_TRUE(TakeFirmwareOption(args, path, error)) << error;
    EXPECT_EQ(args, c.rest);
    EXPECT_EQ(path.value_or(""), c.path);
  }
  // A value that is missing and one that is empty get the same message, and giving the option
  // twice is refused even when the two forms are mixed.
  const std::pair<Args, std::string> bad[] = {
      {{"set", "--firmware"}, "--firmware needs the path of a firmware file"},
      {{"set", "--firmware="}, "--firmware needs the path of a firmware file"},
      {{"set", "--firmware", ""}, "--firmware needs the path of a firmware file"},
      {{"set", "--firmware", "a", "--firmware=b"}, "--firmware is given twice"},
  };
  for (const auto& [args, expected] : bad) {
    Args taken = args;
    std::optional<std::string> path;
    std::string error;
    EXPECT_FALSE(TakeFirmwareOption(taken, path, error));
    EXPECT_EQ(error, expected);
  }
}

// Tests of this class write and remove one fixed file beside the program, so they must not run at
// the same time as each other.
class Zv3FirmwareTest : public ::testing::Test {
 protected:
  // Keeps the program's path up to its last "/". Without one, rfind gives npos, adding 1 wraps to
  // 0 and the name stands alone, in the current folder. A file left by a run that broke off is
  // removed, as it would change the codes zv3 uses.
  void SetUp() override {
    const std::string program = ZV3_PATH;
    beside = program.substr(0, program.rfind('/') + 1) + "zv3config.ini";
    std::remove(beside.c_str());
  }
  void TearDown() override { std::remove(beside.c_str()); }

  // The stream is a temporary, closed at the end of the statement, so the text is complete before
  // a program is started to read it. Binary mode keeps the line ends as given.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  void StartSim(const Args& args = {}) {
    sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(sim->ready());
  }
  // A file in the simulator's folder.
  std::string File(const std::string& name, const std::string& text) {
    // Needs a running simulator, since the path is made from its folder.
    const std::string path = sim->folder() + "/" + name;
    Write(path, text);
    return path;
  }
  ProgramResult SetWiring(const Args& more = {}) {
    Args args = {"set", "--port", sim->link(), "--wiring", "4"};
    args.insert(args.end(), more.begin(), more.end());
    return RunZv3(args);
  }
  // Writes received, as "first=values".
  Strings Writes() const {
    // Only received requests with function 6 or 16 are kept, so reads and the simulator's own
    // replies do not show up in the comparison.
    Strings writes;
    for (const std::string& line : sim->LogLines()) {
      const std::string function = LogField(line, "function");
      if (LogField(line, "dir") != "rx" || (function != "6" && function != "16")) continue;
      writes.push_back(LogField(line, "first") + "=" + LogField(line, "values"));
    }
    return writes;
  }

  std::string beside;
  // Held by pointer so that a test can end one simulator and start another with other arguments.
  std::unique_ptr<SimProcess> sim;
};

TEST_F(Zv3FirmwareTest, TheNamedFilesCodesConfigureATransmitterThatExpectsThem) {
  StartSim();
  const std::string codes = File("other.ini", kOtherCodes);
  // Ends the first simulator before the next is made; a plain assignment would start the new one
  // while the old still ran. The test relies on the codes file outlasting it.
  sim.reset();
  StartSim({"--firmware-file", codes});

  const ProgramResult built = SetWiring();
  EXPECT_EQ(built.status, 1) << built.err;
  EXPECT_NE(built.err.find("the unlock request of the wiring change failed"), std::string::npos)
      << built.err;

  // Counted after the failed attempt, so whatever that one wrote is left out of the comparison
  // below.
  const size_t before = Writes().size();
  const ProgramResult named = SetWiring({"--firmware", codes});
  EXPECT_EQ(named.status, 0) << named.err;
  const Strings writes = Writes();
  // The order matters as much as the values: both unlock words in one write, then the wiring, then
  // the restart command. 4660 is 0x1234 and 255 is 0x00FF from the file.
  EXPECT_EQ(Strings(writes.begin() + std::ptrdiff_t(before), writes.end()),
            (Strings{"1028=[4660,43981]", "773=[2]", "1040=[255]"}));
}

TEST_F(Zv3FirmwareTest, TheFileBesideTheProgramIsReadUnlessAnotherIsNamed) {
  StartSim();
  const std::string codes = File("other.ini", kOtherCodes);
  sim.reset();
  StartSim({"--firmware-file", codes});
  Write(beside, kOtherCodes);
  const ProgramResult fromBeside = SetWiring();
  EXPECT_EQ(fromBeside.status, 0) << fromBeside.err;

  // A named file stands instead of the one beside, not over it.
  const std::string empty = File("empty.ini", "[firmware]\n");
  // The named file sets no codes while the one beside has the right ones. The run fails, so values
  // missing from a named file are not filled in from the other.
  const ProgramResult named = SetWiring({"--firmware", empty});
  EXPECT_EQ(named.status, 1) << named.err;
}

TEST_F(Zv3FirmwareTest, AFileThatCannotBeUsedStopsEveryCommandBeforeItSendsAnything) {
  StartSim();
  // The second line is valid and the third is not, because "; old" counts as part of the value and
  // not as a comment. One bad line is enough to refuse the file.
  Write(beside, "[firmware]\nrestart_command = 0x5253\nunlock_word_1 = 0x5A56 ; old\n");
  const std::string why = "zv3: the firmware file " + beside +
                          ", line 3 gives unlock_word_1 the value \"0x5A56 ; old\", which is no "
                          "16-bit number (0-65535, or 0x0000-0xFFFF); nothing was sent\n";
  const Args port = {"--port", sim->link()};
  const Args commands[] = {{"info"},
                           {"set", "--filter", "3"},
                           {"log", "--count", "1"},
                           {"scan", "--baud", "19200", "--parity", "even"}};
  // Taken by value, as the port is appended to each command's own copy.
  for (Args args : commands) {
    args.insert(args.end(), port.begin(), port.end());
    const ProgramResult run = RunZv3(args);
    // Status 2 stands for a command refused before sending, apart from the 1 of a wiring change
    // that failed on the transmitter.
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, why);
    EXPECT_EQ(run.out, "");
  }
  const ProgramResult missing =
      RunZv3({"info", "--port", sim->link(), "--firmware", sim->folder() + "/none.ini"});
  EXPECT_EQ(missing.status, 2);
  // Finding the text at position 0 means the message begins with it. The system's reason that
  // follows is left open.
  EXPECT_EQ(missing.err.rfind("zv3: the firmware file " + sim->folder() +
                                  "/none.ini cannot be "
                                  "read: ",
                              0),
            0u)
      << missing.err;
  // The same simulator was named in all the runs above, so an empty log covers every one of them.
  EXPECT_TRUE(sim->LogLines().empty());

  // Help needs no firmware.
  EXPECT_EQ(RunZv3({"set", "--help"}).status, 0);
}

}  // namespace
