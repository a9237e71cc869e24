// zv3 info: the transmitter as the window tool shows it, as JSON, and what
// it could not read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>

#include "cli/tests/zv3_program.h"
#include "tests/support/text_lines.h"

namespace {

// The program is given the simulator's rate, parity and address, since it connects with these.
// Received() gives each request as function:register, and functions 3 and 4 only read, so the list
// at the end also shows that nothing was written.
TEST_F(Zv3ProgramTest, InfoShowsTheTransmitterInTheWindowToolsTextsAndWritesNothing) {
  StartSim({"--address", "17", "--baud", "9600", "--parity", "none", "--wiring", "4", "--sensor",
            "ni1000-6180", "--filter", "7", "--serial", "12345678", "--firmware", "0x0A0F",
            "--temperature", "80"});
  const ProgramResult info = Zv3("info", {"--baud", "9600", "--parity", "none", "--address", "17"});
  EXPECT_EQ(info.status, 0) << info.err;
  const Strings lines = Lines(info.out);
  // The port, nine lines of identity and settings, and two measured values. The first ten are
  // compared as they stand, the last two by pattern because they are measurements.
  ASSERT_EQ(lines.size(), 12u) << info.out;
  EXPECT_EQ(lines[0], "Port:              " + sim->link());
  // The firmware word 0x0A0F is shown as its two bytes in hexadecimal, the high one without a
  // leading zero and the low one with two digits: a.0f.
  const Strings expected = {
      "Identity:          ZV3",      "Firmware:          a.0f",
      "Serial number:     12345678", "Address:           17",
      "Baud rate:         9600",     "Parity:            None",
      "Wiring:            Čtyřdrát", "Sensor:            Ni 1000 (6180)",
      "Filter [s]:        7",
  };
  EXPECT_EQ(Strings(lines.begin() + 1, lines.begin() + 10), expected);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[10], match, std::regex(R"(Resistance \[Ohm\]:  (\d+\.\d\d))")))
      << lines[10];
  // Reuses `match`, so the number checked below is the temperature. The match points into
  // lines[11], which has to live until then.
  ASSERT_TRUE(
      std::regex_match(lines[11], match, std::regex(R"(Temperature \[°C\]:  (-?\d+\.\d\d))")))
      << lines[11];
  EXPECT_NEAR(std::atof(match[1].str().c_str()), 80, 0.1);

  // The identity first, then the read-back; nothing written.
  EXPECT_EQ(Received(), (Strings{"4:0", "4:4", "4:5", "3:512", "3:772", "3:784", "3:256", "4:32"}));
}

TEST_F(Zv3ProgramTest, InfoJsonCarriesFaultTextsAndFlags) {
  // A broken sensor is a result and not a failed read: the status stays 0, "not_read" is empty,
  // and each value is null with its text and flag beside it.
  StartSim({"--broken"});
  const ProgramResult info = Zv3("info", {"--json"});
  EXPECT_EQ(info.status, 0) << info.err;
  // The doubled backslashes look for the JSON escapes themselves, as the Czech letters must not
  // appear as raw bytes.
  for (const char* member :
       {"\"identity\": \"ZV3\"", "\"wiring\": \"T\\u0159\\u00eddr\\u00e1t\"",
        "\"resistance\": null", "\"resistance_text\": \"Porucha\"", "\"resistance_fault\": true",
        "\"temperature\": null", "\"temperature_text\": \"Neplatn\\u00e1\"",
        "\"temperature_fault\": true", "\"not_read\": []"}) {
    EXPECT_TRUE(Contains(info.out, member)) << member << "\n" << info.out;
  }
  // Every byte of a UTF-8 character beyond ASCII has its top bit set.
  for (char c : info.out)
    EXPECT_EQ(uint8_t(c) & 0x80, 0) << "not ASCII";
}

TEST_F(Zv3ProgramTest, InfoMarksWhatItCouldNotReadOrRecogniseAndFails) {
  // Register 256, the filter, answers with exception 2, and register 513 holds 9, which is no
  // known code for a baud rate.
  StartSim({"--exception", "2,256", "--set", "513=9", "--nan", "3"});
  const ProgramResult info = Zv3("info");
  // The command fails, yet still prints what it could read.
  EXPECT_EQ(info.status, 1);
  EXPECT_TRUE(Contains(info.out, "Baud rate:         invalid (9)\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Sensor:            custom table\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Filter [s]:        not read\n")) << info.out;
  // Compared whole: only the failed read is told as an error, while the invalid rate shows in the
  // output alone.
  EXPECT_EQ(info.err,
            "zv3: the read of filter failed: exception 2 (illegal data address) at register "
            "256\n");
}

// The simulator's pseudo-terminal carries any rate: reached at 9600, a
// transmitter that stores 19200 has nothing waiting for a restart.
TEST_F(Zv3ProgramTest, InfoOverAPseudoTerminalClaimsNoRateAfterRestart) {
  StartSim();
  // Neither the rate nor the parity is the transmitter's own. The output must show what it stores,
  // 19200 and Even, and not what the command line gave.
  const ProgramResult info = Zv3("info", {"--baud", "9600", "--parity", "odd"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "Baud rate:         19200\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Parity:            Even\n")) << info.out;
  const ProgramResult json = Zv3("info", {"--baud", "9600", "--json"});
  EXPECT_TRUE(Contains(json.out, "\"comm_after_restart\": false,")) << json.out;
}

}  // namespace
