// zv3 set: the requests it writes with and in which order, refusals,
// read-back, the dry run and profiles.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cli/tests/zv3_program.h"
#include "tests/support/text_lines.h"

namespace {

TEST_F(Zv3ProgramTest, SetWritesWithTheWindowToolsRequestsInOrderAndChecksThem) {
  StartSim({"--restart-ms", "100"});
  const ProgramResult set =
      Zv3("set", {"--wiring", "4", "--sensor", "Pt 1000 (3850)", "--filter", "5", "--new-address",
                  "200", "--new-baud", "38400", "--new-parity", "odd", "--restart"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out,
            "Wrote wiring Čtyřdrát.\n"
            "Wrote sensor Pt 1000 (3850).\n"
            "Wrote filter 5 s.\n"
            "Wrote address 200.\n"
            "Wrote baud rate 38400.\n"
            "Wrote parity Odd.\n"
            "Read back as written: wiring Čtyřdrát, sensor Pt 1000 (3850), filter 5 s, address "
            "200, baud rate 38400, parity Odd.\n"
            "Restarted; the transmitter answers at 38400 bit/s, Odd parity, address 200 (--baud "
            "38400 --parity odd --address 200).\n");
  // Unlock before the wiring and before the sensor, a restart after the
  // wiring, the communication settings after the input.
  EXPECT_EQ(Writes(), (Strings{"1028", "773", "1040", "1028", "768", "784", "772", "256", "512",
                               "513", "514", "1040"}));
  const Strings values = Writes(true);
  EXPECT_EQ(values[1], "773=[2]");
  EXPECT_EQ(values[6], "772=[6]");
  EXPECT_EQ(values[7], "256=[5]");
  EXPECT_EQ(values[8], "512=[200]");
  EXPECT_EQ(values[9], "513=[5]");
  EXPECT_EQ(values[10], "514=[1]");
  EXPECT_EQ(Received().front(), "4:0");  // nothing before the identity

  const ProgramResult info =
      Zv3("info", {"--baud", "38400", "--parity", "odd", "--address", "200"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "Wiring:            Čtyřdrát\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Sensor:            Pt 1000 (3850)\n")) << info.out;
}

TEST_F(Zv3ProgramTest, CommSettingsWithoutRestartWaitForTheNextOne) {
  StartSim();
  const ProgramResult set = Zv3("set", {"--new-address", "9"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Contains(set.out,
                       "take effect at the next restart (--restart); until then the "
                       "transmitter answers at 19200 bit/s, Even parity, address 1."))
      << set.out;
  // Stored, and not yet in effect: info says both.
  const ProgramResult info = Zv3("info");
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "Address:           9 (after restart; reached at 1)\n"))
      << info.out;
  EXPECT_TRUE(Contains(info.out, "Baud rate:         19200\n")) << info.out;
  const ProgramResult json = Zv3("info", {"--json"});
  EXPECT_TRUE(Contains(json.out, "\"address\": 9,\n")) << json.out;
  EXPECT_TRUE(Contains(json.out,
                       "\"reached_at\": {\"address\": 1, \"baud_rate\": 19200, "
                       "\"parity_letter\": \"E\"},\n  \"comm_after_restart\": true,\n"))
      << json.out;
  EXPECT_EQ(Writes(), Strings{"512"});
}

// An exception for one register, the changes asked for, what the error
// names and which writes reached the transmitter.
struct Refusal {
  const char* exception;
  Args changes;
  const char* told;  // what zv3 says of it
  Strings writes;
  int status;          // 4: something was written before
  const char* report;  // then: what was not written, and what the transmitter holds
};

TEST_F(Zv3ProgramTest, ARefusalIsNamedAndNoLaterChangeIsSent) {
  const Refusal refusals[] = {
      {"4 1028",
       {"--wiring", "2", "--filter", "5"},
       "the unlock request of the wiring change failed: exception 4 (server device failure) at "
       "register 1028",
       {"1028"},
       1,
       ""},
      // A value that is not the firmware's: the refusal says where it comes from.
      {"3 1028",
       {"--sensor", "pt1000"},
       "the unlock request of the sensor change failed: exception 3 (illegal data value) at "
       "register 1028 (the unlock value is a firmware setting: check zv3config.ini or "
       "--firmware)",
       {"1028"},
       1,
       ""},
      {"3 773",
       {"--wiring", "2", "--filter", "5"},
       "the wiring request of the wiring change failed: exception 3 (illegal data value) at "
       "register 773",
       {"1028", "773"},
       1,
       ""},
      // The code after the table goes through: the table's own reason is told.
      {"3 784 writes",
       {"--sensor", "Ni 100 (5000)", "--filter", "3"},
       "the sensor table request of the sensor change failed: exception 3 (illegal data value) "
       "at register 784",
       {"1028", "768", "784", "772"},
       4,
       "Not written: sensor Ni 100 (5000) (in part, at most), filter 3 s.\n"
       "The transmitter now holds: wiring Třídrát, sensor Pt 100 (3850), filter 2 s, address 1, "
       "baud rate 19200, parity Even.\n"},
      {"2 256",
       {"--filter", "4", "--new-address", "9"},
       "the filter write failed: exception 2 (illegal data address) at register 256",
       {"256"},
       1,
       ""},
      {"3 514 writes",
       {"--new-address", "9", "--new-parity", "none", "--restart"},
       "the parity write failed: exception 3 (illegal data value) at register 514",
       {"512", "514"},
       4,
       "Wrote address 9.\nNot written: parity None.\n"
       "The transmitter now holds: wiring Třídrát, sensor Pt 100 (3850), filter 2 s, address 9 "
       "(after restart), baud rate 19200, parity Even.\n"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.told);
    StartSim();
    ASSERT_EQ(sim->Command(std::string("exception ") + refusal.exception), "ok");
    const ProgramResult set = Zv3("set", refusal.changes);
    EXPECT_EQ(set.status, refusal.status);
    EXPECT_EQ(set.err, std::string("zv3: ") + refusal.told + "; no later change was sent\n");
    EXPECT_EQ(Writes(), refusal.writes);
    EXPECT_EQ(set.out, refusal.report);
  }
}

TEST_F(Zv3ProgramTest, AChangeThatDoesNotReadBackFails) {
  // The wiring write (773) goes through; the read of 772-773 does not.
  StartSim({"--exception", "2,772"});
  const ProgramResult set = Zv3("set", {"--wiring", "2"});
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err, "zv3: the wiring could not be read back\n");
  EXPECT_EQ(Writes(), (Strings{"1028", "773", "1040"}));
}

TEST_F(Zv3ProgramTest, DryRunPrintsTheRequestsAndSendsNothing) {
  StartSim();
  const ProgramResult dry = Zv3(
      "set", {"--dry-run", "--wiring", "4", "--filter", "5", "--new-baud", "38400", "--restart"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_TRUE(sim->LogLines().empty());
  EXPECT_EQ(dry.err, "Dry run: nothing was sent.\n");
  const Strings lines = Lines(dry.out);
  ASSERT_GE(lines.size(), 6u) << dry.out;
  EXPECT_EQ(lines[0], "01 04 00 00 00 04 F1 C9  read input registers 0-3 (identity)");
  // A read names every block it takes.
  EXPECT_EQ(lines[1],
            "01 03 02 00 00 03 04 73  read holding registers 512-514 (address, baud index, "
            "parity index)");
  EXPECT_EQ(lines[2],
            "01 10 04 04 00 02 04 5A 56 33 43 67 55  write registers 1028-1029 (unlock) = "
            "23126 13123");
  EXPECT_EQ(lines[3], "01 06 03 05 00 02 18 4E  write register 773 (wiring) = 2");
  EXPECT_TRUE(Contains(dry.out, "01 06 01 00 00 05 48 35  write register 256 (filter) = 5\n"))
      << dry.out;
  EXPECT_TRUE(Contains(dry.out, "write register 513 (baud index) = 5\n")) << dry.out;
  EXPECT_TRUE(Contains(dry.out, "read input registers 32-35 (temperature, resistance)\n"))
      << dry.out;
  EXPECT_TRUE(Contains(dry.out,
                       "After the restart, at 38400 bit/s, Even parity, address 1:\n"
                       "01 04 00 00 00 04 F1 C9  read input registers 0-3 (identity)\n"))
      << dry.out;
}

// Commissioning: the profile of one transmitter, applied to another set
// up otherwise, reads back the same.
TEST_F(Zv3ProgramTest, AProfileMovesTheSetupToAnotherTransmitter) {
  StartSim({"--wiring", "4", "--sensor", "ni1000-6180", "--filter", "9", "--address", "7"});
  const ProgramResult profile = Zv3("info", {"--json", "--address", "7"});
  ASSERT_EQ(profile.status, 0) << profile.err;
  const std::string file = sim->folder() + "/unit.json";
  // As Notepad saves it again, behind the mark of UTF-8.
  std::ofstream(file) << "\xEF\xBB\xBF" << profile.out;

  StartSim({"--wiring", "2", "--sensor", "pt100", "--filter", "1"});
  const ProgramResult set = Zv3("set", {"--from", file});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Contains(set.out,
                       "Read back as written: wiring Čtyřdrát, sensor Ni 1000 (6180), "
                       "filter 9 s.\n"))
      << set.out;
  EXPECT_TRUE(Contains(Zv3("info").out, "Address:           1\n"));  // no --with-comm
  const ProgramResult comm = Zv3("set", {"--from", file, "--with-comm"});
  EXPECT_EQ(comm.status, 0) << comm.err;
  EXPECT_TRUE(Contains(comm.out, "address 7")) << comm.out;

  // A member info does not write, or a value out of range: nothing is sent.
  std::ofstream(file) << "{\"wires\": 4, \"sensor\": \"pt100\", \"filter\": 31}";
  const size_t before = sim->LogLines().size();
  const ProgramResult bad = Zv3("set", {"--from", file});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "the profile's filter is not a whole number from 0 to 30"))
      << bad.err;
  std::ofstream(file) << "{\"wires\": 4, \"colour\": \"red\"}";
  EXPECT_TRUE(Contains(Zv3("set", {"--from", file}).err,
                       "the profile has a member \"colour\" that zv3 info does not write"));
  std::ofstream(file) << "{\"wires\": 4,\r\n \"sensor\": pt100}";
  EXPECT_TRUE(Contains(Zv3("set", {"--from", file}).err,
                       file + ": not JSON at line 2, column 12: not a value"));
  // One that cannot be read says why, as the system has it.
  const ProgramResult missing = Zv3("set", {"--from", file + ".none"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.err,
                       "cannot read the profile " + file + ".none: No such file or directory\n"))
      << missing.err;
  // A file without an end, named by mistake, is refused at the limit.
  const ProgramResult endless = Zv3("set", {"--from", "/dev/zero"});
  EXPECT_EQ(endless.status, 2);
  EXPECT_TRUE(Contains(endless.err, "cannot read the profile /dev/zero: it is larger than 1 MiB\n"))
      << endless.err;
  EXPECT_EQ(sim->LogLines().size(), before);
}

}  // namespace
