// The command line and the request log's lines.
#include <gtest/gtest.h>

#include "link/comm_types.h"
#include "sim/control_commands.h"
#include "sim/options.h"
#include "sim/request_log.h"
#include "sim/tests/device_fixture.h"
#include "transmitter/sensor_names.h"

namespace {

// Runs ParseOptions as main would: the program name goes in as argv[0] and the strings are handed
// over as a C argument vector. The list is taken by value, so the call may write to these strings
// without touching the caller's.
bool Parse(std::vector<std::string> args, sim::Options& options, std::string& error,
           const SensorCatalogue& catalogue) {
  args.insert(args.begin(), "zv3sim");
  // The pointers are collected after the insert because they point into the strings of args.
  // Adding or removing an element from here on could move the strings and leave argv dangling.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  // The vector ends in a null pointer, as main's argv does. The count passed below comes from args
  // and so leaves it out.
  argv.push_back(nullptr);
  return sim::ParseOptions(int(args.size()), argv.data(), catalogue, options, error);
}

// Gives each option a value that is easy to tell apart and checks it in the settings, after any
// conversion from the user's form to the stored one.
TEST(OptionsTest, SettingsReachTheTransmitter) {
  const SensorCatalogue catalogue;
  sim::Options options;
  std::string error;
  ASSERT_TRUE(
      Parse({"--address",     "17",          "--baud",       "115200", "--parity", "mark",
             "--sensor",      "ni1000-6180", "--wiring",     "4",      "--filter", "0",
             "--identity",    "ZV3-LAB",     "--firmware",   "0x0203", "--serial", "4000000000",
             "--temperature", "-12.5",       "--restart-ms", "50",     "--pace",   "--link",
             "/x/y",          "--line-check"},
            options, error, catalogue))
      << error;
  const sim::DeviceSettings& d = options.device;
  EXPECT_EQ(d.comm.address, 17);
  // The settings hold a position in BaudRateTable, not the rate, so the test looks the rate up and
  // does not depend on the table's order.
  EXPECT_EQ(BaudRateTable[d.comm.baudIndex], 115200u);
  EXPECT_EQ(d.comm.parityIndex, MARKPARITY);
  EXPECT_STREQ(catalogue.At(d.sensorPosition).Name(), "Ni 1000 (6180)");
  // The option counts wires but the setting holds a code: 4 wires are stored as 2.
  EXPECT_EQ(d.wiring, 2);
  EXPECT_EQ(d.filterSeconds, 0);
  EXPECT_EQ(d.identity, "ZV3-LAB");
  EXPECT_EQ(d.firmware, 0x0203);
  // 4000000000 is above 2147483647, so a parser that went through a signed 32-bit number would
  // fail here.
  EXPECT_EQ(d.serialNumber, 4000000000u);
  // The value begins with a dash and must still be taken as the argument of --temperature. -12.5
  // is exact in binary, so it can be compared with ==.
  EXPECT_EQ(d.temperature, -12.5f);
  EXPECT_EQ(d.restartMs, 50u);
  EXPECT_TRUE(options.pace);
  EXPECT_TRUE(options.lineCheck);
  EXPECT_EQ(options.link, "/x/y");
}

// The same names as zv3 takes: each type's short name and its display name.
TEST(OptionsTest, EverySensorByItsShortAndItsDisplayName) {
  const SensorCatalogue catalogue;
  catalogue.ForEach([&](const SensorType& type) {
    for (const std::string& name : {std::string(type.ShortName()), std::string(type.Name())}) {
      sim::Options options;
      std::string error;
      ASSERT_TRUE(Parse({"--sensor", name}, options, error, catalogue)) << error;
      // Compares addresses, not contents: the stored position must lead back to the very entry
      // that ForEach handed out, so two types with similar data cannot be mistaken for each other.
      EXPECT_EQ(&catalogue.At(options.device.sensorPosition), &type) << name;
    }
  });
}

TEST(OptionsTest, BadValuesAreRefused) {
  const SensorCatalogue catalogue;
  // Each row is a whole command line with one mistake. Several sit just past a limit, such as
  // address 248, filter 31 and an identity of nine characters; 1e300 is a valid double but too
  // large for a float. The curve rows cover a zero or negative first number, three or five numbers
  // in place of four, values that are not finite, an empty field and a wrong separator. The last
  // three are an unknown option, a missing argument and a word that belongs to no option.
  const std::vector<std::vector<std::string>> bad = {
      {"--address", "0"},
      {"--address", "248"},
      {"--baud", "300"},
      {"--parity", "space"},
      {"--sensor", "pt"},
      {"--wiring", "1"},
      {"--wiring", "5"},
      {"--filter", "31"},
      {"--identity", "NINECHARS"},
      {"--temperature", "x"},
      {"--temperature", "1e300"},
      {"--temperature", "850.5"},
      {"--temperature", "-201"},
      {"--sensor-cvd", "0,3.9083e-3,-5.775e-7,-4.183e-12"},
      {"--sensor-cvd", "-100,3.9083e-3,-5.775e-7,-4.183e-12"},
      {"--sensor-cvd", "100,3.9083e-3,-5.775e-7"},
      {"--sensor-cvd", "100,3.9083e-3,-5.775e-7,-4.183e-12,0"},
      {"--sensor-cvd", "100,nan,-5.775e-7,-4.183e-12"},
      {"--sensor-cvd", "inf,3.9083e-3,-5.775e-7,-4.183e-12"},
      {"--sensor-cvd", "100,3.9083e-3,,-4.183e-12"},
      {"--sensor-cvd", "100 3.9083e-3 -5.775e-7 -4.183e-12"},
      {"--bogus"},
      {"--address"},
      {"stray"},
  };
  for (const auto& args : bad) {
    // Both are new for each row, so a message left by an earlier row cannot satisfy the check that
    // the error is not empty.
    sim::Options options;
    std::string error;
    EXPECT_FALSE(Parse(args, options, error, catalogue)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(OptionsTest, ASensorCurveOfItsOwnBesideTheFamily) {
  const SensorCatalogue catalogue;
  sim::Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--sensor", "pt1000", "--sensor-cvd", "1000.5,3.9e-3,-5.8e-7,-4.2e-12"},
                    options, error, catalogue))
      << error;
  ASSERT_TRUE(options.device.cvd.has_value());
  // The coefficients are compared exactly, as doubles. 3.9e-3 has no exact float, so parsing it in
  // single precision would already break the equality.
  EXPECT_EQ(options.device.cvd->r0, 1000.5);
  EXPECT_EQ(options.device.cvd->a, 3.9e-3);
  EXPECT_EQ(options.device.cvd->b, -5.8e-7);
  EXPECT_EQ(options.device.cvd->c, -4.2e-12);
  EXPECT_STREQ(catalogue.At(options.device.sensorPosition).ShortName(), "pt1000");
  // The transmitter comes up with it.
  sim::DeviceModel model(options.device, catalogue);
  // Compares the bits of the resistance with the curve's own result at the starting temperature,
  // which shows that the model uses the curve and not the resistance of the pt1000 chosen beside
  // it.
  EXPECT_EQ(model.Measure(0).resistanceBits,
            BitsOfSingle(options.device.cvd->ResistanceAt(options.device.temperature)));

  sim::Options plain;
  ASSERT_TRUE(Parse({}, plain, error, catalogue));
  EXPECT_FALSE(plain.device.cvd.has_value());
}

// Fault options are not applied while parsing. Each becomes the text of a control command in
// startCommands, and the test runs those texts on a unit to show that the command interpreter
// accepts them.
TEST(OptionsTest, FaultOptionsAreValidControlCommands) {
  const SensorCatalogue catalogue;
  sim::Options options;
  std::string error;
  ASSERT_TRUE(
      Parse({"--silence", "--delay", "30", "--late", "2", "--cut", "5", "--bad-crc", "--extra", "1",
             "--exception", "4,773", "--nan", "3", "--set", "773=3", "--broken"},
            options, error, catalogue));
  // One command for each of the ten options. "4,773" is a single argument that carries both the
  // exception code and the register.
  ASSERT_EQ(options.startCommands.size(), 10u);
  sim::Unit unit(options.device, catalogue);
  const sim::Faults& faults = unit.faults;
  for (const std::string& command : options.startCommands)
    EXPECT_EQ(sim::RunControlCommand(command, unit, 0), "ok") << command;
  EXPECT_TRUE(faults.silent);
  EXPECT_EQ(faults.exceptionCode, 4);
  EXPECT_EQ(faults.exceptionRegister, 773);
  EXPECT_EQ(faults.lateReplies, 2u);

  // An --exception without its register passes the parser, and the command made from it is refused
  // when it is run. A caller therefore has to check the result of each start command.
  sim::Options wrong;
  ASSERT_TRUE(Parse({"--exception", "4"}, wrong, error, catalogue));
  EXPECT_NE(sim::RunControlCommand(wrong.startCommands[0], unit, 0), "ok");
}

TEST(OptionsTest, FaultTakesAnyControlCommandInTheOrderGivenWithTheShorthands) {
  const SensorCatalogue catalogue;
  sim::Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--fault", "drop 2", "--silence", "--fault=identity A B", "--crc", "--bad-crc",
                     "--fault", "hangup"},
                    options, error, catalogue))
      << error;
  // Commands keep the order of the command line, with --fault and the shorthands mixed, and a
  // repeat is kept: --crc and --bad-crc both give "crc on". The form --fault=... works like the
  // one with a separate argument.
  EXPECT_EQ(options.startCommands, (std::vector<std::string>{"drop 2", "silence on", "identity A B",
                                                             "crc on", "crc on", "hangup"}));
  // Unlike the shorthand above, the text after --fault is checked during parsing, so a bad one
  // fails before anything is run.
  for (const char* bad : {"bogus 1", "", "unplugged 5"}) {
    sim::Options refused;
    EXPECT_FALSE(Parse({"--fault", bad}, refused, error, catalogue)) << bad;
    EXPECT_NE(error.find("is not a control command"), std::string::npos) << error;
  }
}

// As getopt took them, and with the number syntax of zv3: decimal, or
// hexadecimal after 0x.
TEST(OptionsTest, AbbreviationsRepeatsAndNumbers) {
  const SensorCatalogue catalogue;
  sim::Options options;
  std::string error;
  ASSERT_TRUE(Parse(
      {"--addr", "010", "--temp", "30", "--serial", "0x10", "--filter", "3", "--filter", "4", "-h"},
      options, error, catalogue))
      << error;
  // "010" is ten: a leading zero does not mean octal, which would give 8.
  EXPECT_EQ(options.device.comm.address, 10);
  EXPECT_EQ(options.device.temperature, 30.0f);
  EXPECT_EQ(options.device.serialNumber, 16u);
  EXPECT_EQ(options.device.filterSeconds, 4);  // the last one given
  EXPECT_TRUE(options.help);
  sim::Options ambiguous;
  // An abbreviation must fit one option. "--f" fits four, and the error lists them; a new option
  // beginning with f would change this list.
  EXPECT_FALSE(Parse({"--f", "1"}, ambiguous, error, catalogue));
  EXPECT_NE(error.find("--filter, --firmware, --firmware-file, --fault"), std::string::npos)
      << error;
}

// zv3 --firmware names the firmware file; zv3sim's is the version word.
TEST(OptionsTest, AFirmwareFileGivenAsTheVersionIsToldWhereItGoes) {
  const SensorCatalogue catalogue;
  // What is not a number at all gets the hint about --firmware-file, while a number that does not
  // fit 16 bits gets the plain range message: 0x10000 is 65536, one past the largest.
  const struct {
    const char* value;
    const char* told;  // in the error
  } cases[] = {
      {"fw.ini",
       "\"fw.ini\" is not a number: --firmware is the firmware version (such as 0x0105 "
       "for 1.05); the firmware file is --firmware-file FILE"},
      {"0x10000", "\"0x10000\" is not a number from 0 to 65535"},
      {"", "is not a number from 0 to 65535"},
  };
  for (const auto& c : cases) {
    sim::Options options;
    std::string error;
    EXPECT_FALSE(Parse({"--firmware", c.value}, options, error, catalogue)) << c.value;
    EXPECT_NE(error.find(c.told), std::string::npos) << error;
  }
  sim::Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--firmware", "0x0203"}, options, error, catalogue)) << error;
  EXPECT_EQ(options.device.firmware, 0x0203);
}

class RequestLogTest : public DeviceFixture {};

TEST_F(RequestLogTest, LinesSayWhatCameAndWhatWent) {
  const Bytes write = WriteMultiple(512, {7, 3});
  sim::Outcome outcome = Send(write);
  EXPECT_EQ(sim::FormatReceived(1.5, write.data(), write.size(), outcome.request),
            "{\"t\":1.500000,\"dir\":\"rx\",\"slave\":1,\"function\":16,\"first\":512,"
            "\"count\":2,\"values\":[7,3],\"hex\":\"" +
                Hex(write) + "\"}");
  // The reply to a write repeats the first register and the count but not the data, so its line
  // has no values field where the received line has one.
  EXPECT_EQ(sim::FormatReply(1.5, outcome),
            "{\"t\":1.500000,\"dir\":\"tx\",\"slave\":1,\"function\":16,\"first\":512,"
            "\"count\":2,\"hex\":\"" +
                Hex(WriteMultipleReply(1, 512, 2)) + "\"}");

  faults.lateReplies = 1;
  faults.badCrc = true;
  outcome = Send(ReadHolding(772, 2));
  // Searches for part of the line only. The 500 ms is the delay the late fault brings with it, as
  // the test sets just the number of late replies, and the faults are listed with "late" first.
  const std::string reply = sim::FormatReply(2, outcome);
  EXPECT_NE(reply.find("\"values\":[6,1],\"delay_ms\":500,\"faults\":[\"late\",\"bad-crc\"]"),
            std::string::npos)
      << reply;

  // The third argument addresses the request to slave 7, which this unit does not answer. The
  // frame itself is sound, so its fields can still be logged.
  const Bytes other = ReadHolding(772, 2, 7);
  outcome = Send(other);
  EXPECT_EQ(sim::FormatDrop(3, other.data(), other.size(), outcome),
            "{\"t\":3.000000,\"dir\":\"drop\",\"reason\":\"other-slave\",\"slave\":7,"
            "\"function\":3,\"first\":772,\"count\":2,\"hex\":\"" +
                Hex(other) + "\"}");
  // A single byte cannot be read as a request, so the line has no slave, function or register
  // fields, just the reason and the bytes.
  const Bytes noise = {0x01};
  outcome = Send(noise);
  EXPECT_EQ(sim::FormatDrop(3, noise.data(), noise.size(), outcome),
            "{\"t\":3.000000,\"dir\":\"drop\",\"reason\":\"malformed\",\"hex\":\"01\"}");
}

TEST(OptionsTest, UnitsMustEndAtTheLastAddressAndHaveAddressesOfTheirOwn) {
  const SensorCatalogue catalogue;
  // Units take consecutive addresses from --address up. Eight from 240 end at 240 + 8 - 1 = 247,
  // the last one allowed; from 241 they would end at 248. With three units at 1 to 3, a second
  // address of 3 collides, 4 is free, and 1 is the first unit's own.
  const struct {
    std::vector<std::string> args;
    bool accepted;
  } cases[] = {
      {{}, true},
      {{"--units", "8"}, true},
      {{"--address", "240", "--units", "8"}, true},
      {{"--address", "241", "--units", "8"}, false},
      {{"--address", "247", "--units", "2"}, false},
      {{"--units", "0"}, false},
      {{"--units", "248"}, false},
      // The first unit's second address may not be another's.
      {{"--units", "3", "--also-address", "1"}, true},
      {{"--units", "3", "--also-address", "3"}, false},
      {{"--units", "3", "--also-address", "4"}, true},
  };
  for (const auto& [args, accepted] : cases) {
    sim::Options options;
    std::string error;
    EXPECT_EQ(Parse(args, options, error, catalogue), accepted) << error;
    if (!accepted) {
      EXPECT_FALSE(error.empty());
    }
  }
  sim::Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--units", "8"}, options, error, catalogue));
  EXPECT_EQ(options.units, 8u);
  // 245 + 4 - 1 = 248, one too far. The whole message is compared, so a change of its wording has
  // to be made here too.
  EXPECT_FALSE(Parse({"--address", "245", "--units", "4"}, options, error, catalogue));
  EXPECT_EQ(error, "--units 4 from address 245 would pass address 247");
}

TEST(OptionsTest, FaultTakesTheUnitPrefixAndEchoIsASwitch) {
  const SensorCatalogue catalogue;
  sim::Options options;
  std::string error;
  ASSERT_TRUE(Parse({"--fault", "unit 3 identity ZV4", "--echo", "--latency", "16"}, options, error,
                    catalogue))
      << error;
  // The unit prefix stays in the command text, to be resolved when the command is run. --echo
  // takes no argument and becomes "echo on", while --latency passes its number along.
  EXPECT_EQ(options.startCommands,
            (std::vector<std::string>{"unit 3 identity ZV4", "echo on", "latency 16"}));
  // The line's commands need the line, which a unit alone does not have.
  sim::Unit unit(options.device, catalogue);
  EXPECT_EQ(sim::RunControlCommand("latency 16", unit, 0), "error latency needs a line");
  EXPECT_EQ(sim::RunControlCommand("echo on", unit, 0), "error echo needs a line");
  // The check at parsing looks at the prefix and at what follows it: no address, an address that
  // is not a number, and an unknown command behind a good prefix are each refused.
  for (const char* bad : {"unit", "unit x silence on", "unit 3 bogus"}) {
    sim::Options refused;
    EXPECT_FALSE(Parse({"--fault", bad}, refused, error, catalogue)) << bad;
    EXPECT_NE(error.find("is not a control command"), std::string::npos) << error;
  }
}

}  // namespace
