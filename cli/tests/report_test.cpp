// The texts of zv3's reports: value texts, the info report as text and as
// JSON, the log lines, and the reasons of failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "cli/connection.h"
#include "cli/info_report.h"
#include "cli/profile.h"
#include "link/comm_types.h"
#include "readings/failure_text.h"
#include "readings/json_reader.h"
#include "readings/json_writer.h"
#include "readings/log_line.h"
#include "readings/value_text.h"
#include "texts/ui_texts.h"
#include "transmitter/registers.h"

namespace {

// Made from its bits because a NaN never compares equal to itself: only the bit pattern tells this
// one, the transmitter's mark for no value, from other NaNs.
const float kNoValue = SingleFromBits(zv3::kNoValueBits);

// Pairs failures with the exact sentence expected for them. The request table goes through the
// default line kind first; the checks after it pass a line kind explicitly, and line errors and
// port errors have tables of their own.
TEST(FailureTextTest, EveryReasonHasItsText) {
  // Function 4 and register 32 are fixed here, which is where "at register 32" in the expected
  // exception texts comes from. The code and the received count matter only to the kinds that
  // print them.
  auto failure = [](RequestFailure::Kind kind, uint8_t code = 0, uint16_t received = 0) {
    RequestFailure f;
    f.kind = kind;
    f.function = 4;
    f.reg = 32;
    f.exceptionCode = code;
    f.received = received;
    return f;
  };
  // The reply's function is printed in decimal with its exception bit kept: 0x83 is 8 * 16 + 3, so
  // the text says function 131.
  auto stray = [&failure](uint8_t address, uint8_t function) {
    RequestFailure f = failure(RequestFailure::kStray);
    f.replyAddress = address;
    f.replyFunction = function;
    return f;
  };
  // The rows cover the branches within a kind as well as the kinds: 1 byte against 9 bytes for the
  // plural, codes 2 and 4 with a name, code 200 with its number alone, and codes 10 and 11 with
  // sentences that leave the register out.
  const std::pair<RequestFailure, const char*> requests[] = {
      {failure(RequestFailure::kNoAnswer), "no answer"},
      {failure(RequestFailure::kShortReply, 0, 1), "the reply broke off after 1 byte"},
      {failure(RequestFailure::kShortReply, 0, 9), "the reply broke off after 9 bytes"},
      {failure(RequestFailure::kCrcError), "CRC error: noise on the line, or another parity?"},
      {failure(RequestFailure::kException, 4),
       "exception 4 (server device failure) at register 32"},
      {failure(RequestFailure::kException, 2), "exception 2 (illegal data address) at register 32"},
      // A gateway's own exceptions say what it means by them.
      {failure(RequestFailure::kException, 10),
       "the gateway has no path to that unit (exception 10)"},
      {failure(RequestFailure::kException, 11),
       "the unit behind the gateway did not answer (exception 11)"},
      {failure(RequestFailure::kException, 200), "exception 200 at register 32"},
      {failure(RequestFailure::kPortGone), "the device has gone (unplugged?)"},
      {failure(RequestFailure::kPortClosed), "the port is not open"},
      {failure(RequestFailure::kNotSent), "the request could not be sent in time"},
      {failure(RequestFailure::kRefused), "a request too long for a frame"},
      {failure(RequestFailure::kNotSetUp), "the port refused the line settings"},
      {failure(RequestFailure::kLineBusy),
       "the line is never silent (another master, or a unit that talks on its own?)"},
      {stray(3, 4), "a reply that is not this request's (address 3, function 4)"},
      {stray(1, 0x83), "a reply that is not this request's (address 1, function 131)"},
      {stray(247, 16), "a reply that is not this request's (address 247, function 16)"},
  };
  for (const auto& [f, text] : requests)
    EXPECT_EQ(RequestFailureText(f), text);
  // A connection drops where a device goes; the rest reads the same on
  // every line.
  EXPECT_EQ(RequestFailureText(failure(RequestFailure::kPortGone), LineKind::kModbusTcp),
            "the connection has dropped");
  // The same text as in the table above, where no line kind was given.
  EXPECT_EQ(RequestFailureText(failure(RequestFailure::kPortGone), LineKind::kSerial),
            "the device has gone (unplugged?)");
  EXPECT_EQ(RequestFailureText(failure(RequestFailure::kCrcError), LineKind::kRtuOverTcp),
            "CRC error: noise on the line, or another parity?");
  // The flags are a mask, and the text joins their names with slashes in a fixed order: parity,
  // framing, overrun, break. CE_RXOVER and CE_OVERRUN share the word "overrun".
  const std::pair<uint32_t, const char*> lineErrors[] = {
      {CE_FRAME, "a line error: framing"},
      {CE_RXPARITY | CE_OVERRUN, "a line error: parity/overrun"},
      {CE_RXOVER, "a line error: overrun"},
      {CE_RXPARITY | CE_FRAME | CE_OVERRUN | CE_BREAK,
       "a line error: parity/framing/overrun/break"},
  };
  for (const auto& [flags, text] : lineErrors) {
    RequestFailure f = failure(RequestFailure::kLineError);
    f.lineErrors = flags;
    EXPECT_EQ(RequestFailureText(f), text);
  }

  // The kind chooses the sentence, not the system's code: EIO gives a fixed text under kGone but
  // the system's own under kOther. Those rows call SystemErrorText for the expected value, since
  // its wording differs between platforms.
  const std::pair<PortError, std::string> ports[] = {
      {{PortError::kNotFound, ENOENT}, "no such port"},
#ifdef _WIN32
      {{PortError::kAccessDenied, EACCES}, "permission denied"},
#else
      {{PortError::kAccessDenied, EACCES}, "permission denied (is the user in the dialout group?)"},
#endif
      {{PortError::kInUse, EBUSY}, "in use by another program"},
      {{PortError::kNotSerial, ENOTTY}, "not a serial port"},
      {{PortError::kGone, EIO}, "the device has gone"},
      {{PortError::kOther, EIO}, SystemErrorText(EIO)},
      {{PortError::kSettingsRefused, EINVAL},
       "the port refused the line settings: " + SystemErrorText(EINVAL)},
#ifdef _WIN32
      // Also what Windows answers for the port of an adapter pulled out
      // while a program had it open.
      {{PortError::kInUse, ERROR_ACCESS_DENIED},
       "in use by another program, or held by the driver after the adapter was pulled out: "
       "plug it in again"},
      {{PortError::kInUse, ERROR_SHARING_VIOLATION}, "in use by another program"},
#endif
  };
  for (const auto& [error, text] : ports)
    EXPECT_EQ(PortErrorText(error), text);
}

// Only silence may mean other settings: a line that is never silent, or a
// reply that failed, suggests no scan.
TEST(FailureTextTest, AConnectionThatFailedSaysWhereAndWhy) {
  // Only the port is set; the 19200 bit/s, Even parity and address 1 in the expected texts are the
  // defaults of LinkOptions.
  LinkOptions link;
  link.port = "COM5";
  // The outcome stays kNoAnswer for all the cases, and the loop changes only the kind of failure.
  // So the three different sentences must come from the failure, while the exit status, which
  // follows the outcome, is 1 each time.
  Connection connection = {ConnectOutcome::kNoAnswer, "", {}, {}};
  const std::pair<RequestFailure::Kind, std::string> cases[] = {
      {RequestFailure::kNoAnswer,
       "no answer on COM5 at 19200 bit/s, Even parity, address 1 (zv3 scan finds a transmitter)"},
      {RequestFailure::kLineBusy,
       "nothing sent on COM5 at 19200 bit/s, Even parity, address 1: the line is never silent "
       "(another master, or a unit that talks on its own?)"},
      {RequestFailure::kCrcError,
       "no valid answer on COM5 at 19200 bit/s, Even parity, address 1: CRC error: noise on the "
       "line, or another parity?"},
  };
  for (const auto& [kind, text] : cases) {
    connection.failure.kind = kind;
    EXPECT_EQ(ConnectError(connection, link), text);
    EXPECT_EQ(ExitStatusOf(connection.outcome), 1);
  }
}

// A value's text has two decimals unless the value is the no-value pattern, which gives the fault
// text passed by the caller. That text depends on the quantity: "Porucha" for a resistance,
// "Neplatná" for a temperature.
TEST(ValueTextTest, MeasuredValuesInTheWindowToolsTextsAndFaultTexts) {
  // The rounding cases are the delicate ones. As a float, 0.005 is slightly below 0.005, so
  // rounding its exact binary value would give 0.00, yet 0.01 is expected. -0.001 keeps its sign
  // as -0.00, and 9.999 carries into a further digit.
  const std::pair<float, const char*> cases[] = {
      {108.5f, "108.50"}, {-12.345678f, "-12.35"}, {0.005f, "0.01"},
      {-0.001f, "-0.00"}, {9.999f, "10.00"},       {kNoValue, "Porucha"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(MeasuredText(value, ui::kResistanceFault), text) << value;
  EXPECT_EQ(MeasuredText(kNoValue, ui::kTemperatureFault), "Neplatná");
  // A NaN other than all ones is a number text, not a fault.
  EXPECT_EQ(MeasuredText(SingleFromBits(0x7FC00000u), ui::kTemperatureFault), "Nan");
  // One bit short of all ones: the match with the no-value pattern must be exact.
  EXPECT_EQ(MeasuredText(SingleFromBits(0xFFFFFFFEu), ui::kTemperatureFault), "Nan");
}

// Two families of functions are told apart here. WiringText and ParityText return nullptr for a
// value outside their list, so a caller must check before using the pointer; BaudName and
// WiringName return a string in every case tested, with the raw number in "invalid (8)". The
// serial number is shown as a signed 32-bit integer: 4000000000 - 4294967296 = -294967296.
TEST(ValueTextTest, NamesByRegisterValueAndInvalidOnes) {
  EXPECT_STREQ(WiringText(0), "Dvoudrát");
  EXPECT_STREQ(WiringText(1), "Třídrát");
  EXPECT_STREQ(WiringText(2), "Čtyřdrát");
  EXPECT_EQ(WiringText(3), nullptr);
  EXPECT_STREQ(ParityText(0), "None");
  EXPECT_STREQ(ParityText(3), "Mark");
  EXPECT_EQ(ParityText(4), nullptr);
  EXPECT_EQ(BaudName(7), "115200");
  EXPECT_EQ(BaudName(8), "invalid (8)");
  EXPECT_EQ(WiringName(65535), "invalid (65535)");
  // Each byte is written in hexadecimal, the high one without padding and the low one with two
  // digits: 0x0A0F gives "a" and "0f".
  EXPECT_EQ(VersionText(0x0A0F), "a.0f");
  // As the window tool's integer field shows it.
  EXPECT_EQ(SerialNumberText(4000000000u), "-294967296");
  // The order is baud index, parity index, address: 5 is 38400 and 1 is Odd. CommRegisters starts
  // with the address instead, so the two are easy to mix up.
  EXPECT_EQ(CommText(5, 1, 200), "38400 bit/s, Odd parity, address 200");
}

// Bytes that are not printable ASCII become \xNN. The backslash is escaped too, as \x5C, so that a
// backslash in the output can only begin an escape; the quotation mark passes unchanged.
TEST(ValueTextTest, IdentityTextsArePrintable) {
  EXPECT_EQ(IdentityText("ZV3"), "ZV3");
  EXPECT_EQ(IdentityText("ZV3-LAB"), "ZV3-LAB");
  EXPECT_EQ(IdentityText("Z\x01\xFF\\\""), "Z\\x01\\xFF\\x5C\"");
  EXPECT_EQ(IdentityText(""), "");
}

// Everything read: code 6 with the Pt 1000 table, and a sensor fault.
ReadBackValues Complete(const SensorCatalogue& catalogue) {
  ReadBackValues values;
  values.firmwareVersion = 0x0105;
  values.serialNumber = 23050017;
  // Address 200, baud index 5 (38400) and parity index 1 (Odd): the same settings that
  // kAtItsSettings lists as baud, parity, address. Change one without the other and the reports
  // start to mention a restart.
  values.comm = CommRegisters{200, 5, 1};
  values.sensorCode = 6;
  values.wiring = 2;
  values.sensorTableRead = true;
  // A pointer, not a copy: the caller's catalogue must outlive the returned values, which is why
  // the tests keep it in a local variable. The 3 is a place in the catalogue, while the 6 above is
  // the sensor code.
  values.sensor = &catalogue.At(3);
  values.filter = 5;
  // The temperature comes first and the resistance second, the reverse of the order in the
  // reports. So 21.5 is a temperature, and the resistance is the one in fault.
  values.measurement = Measurement{21.5f, kNoValue};
  return values;
}

// Reached at the settings it holds.
const InfoSubject kAtItsSettings = {"COM5", "ZV3", {5, 1, 200}};

// Compares the whole report, so a changed label, column width or order of lines fails here.
// Firmware 0x0105 reads as 1.05, and no line mentions a restart because the stored settings equal
// those the unit was reached at.
TEST(InfoReportTest, TextShowsEveryValueInTheWindowToolsTexts) {
  const SensorCatalogue catalogue;
  EXPECT_EQ(InfoText(kAtItsSettings, Complete(catalogue)),
            "Port:              COM5\n"
            "Identity:          ZV3\n"
            "Firmware:          1.05\n"
            "Serial number:     23050017\n"
            "Address:           200\n"
            "Baud rate:         38400\n"
            "Parity:            Odd\n"
            "Wiring:            Čtyřdrát\n"
            "Sensor:            Pt 1000 (3850)\n"
            "Filter [s]:        5\n"
            "Resistance [Ohm]:  Porucha\n"
            "Temperature [°C]:  21.50\n");
}

// One register may feed several members: wiring 2 gives the escaped Czech name and also "wires" 4.
// A value in fault has null as its number, as JSON has no NaN, and its text, fault and flag
// members say why. The temperature stays 21.50, with the two decimals of the text report.
TEST(InfoReportTest, JsonHasNumbersTextsAndFaultFlags) {
  const SensorCatalogue catalogue;
  EXPECT_EQ(
      InfoJson(kAtItsSettings, Complete(catalogue)),
      "{\n"
      "  \"port\": \"COM5\",\n"
      "  \"identity\": \"ZV3\",\n"
      "  \"firmware\": \"1.05\",\n"
      "  \"serial_number\": 23050017,\n"
      "  \"address\": 200,\n"
      "  \"baud_rate\": 38400,\n"
      "  \"parity\": \"Odd\",\n"
      "  \"parity_letter\": \"O\",\n"
      "  \"reached_at\": {\"address\": 200, \"baud_rate\": 38400, \"parity_letter\": \"O\"},\n"
      "  \"comm_after_restart\": false,\n"
      "  \"wiring\": \"\\u010cty\\u0159dr\\u00e1t\",\n"
      "  \"wires\": 4,\n"
      "  \"sensor\": \"Pt 1000 (3850)\",\n"
      "  \"sensor_short_name\": \"pt1000\",\n"
      "  \"sensor_code\": 6,\n"
      "  \"filter\": 5,\n"
      "  \"resistance\": null,\n"
      "  \"resistance_text\": \"Porucha\",\n"
      "  \"resistance_fault\": true,\n"
      "  \"resistance_flag\": \"fault\",\n"
      "  \"temperature\": 21.50,\n"
      "  \"temperature_text\": \"21.50\",\n"
      "  \"temperature_fault\": false,\n"
      "  \"temperature_flag\": null,\n"
      "  \"not_read\": [],\n"
      "  \"invalid\": {}\n"
      "}\n");
  // The resistance in fault does not count as unread: its register was read and held the no-value
  // pattern.
  EXPECT_TRUE(NotRead(Complete(catalogue)).empty());
}

// What a gateway publishes as a unit's info: the same object, on one line.
TEST(InfoReportTest, JsonLineIsTheSameObjectOnOneLine) {
  const SensorCatalogue catalogue;
  // Unlike InfoJson's text, the line ends at the closing brace without a line break.
  EXPECT_EQ(InfoJsonLine(kAtItsSettings, Complete(catalogue)),
            "{\"port\": \"COM5\", \"identity\": \"ZV3\", \"firmware\": \"1.05\", "
            "\"serial_number\": 23050017, \"address\": 200, \"baud_rate\": 38400, "
            "\"parity\": \"Odd\", \"parity_letter\": \"O\", "
            "\"reached_at\": {\"address\": 200, \"baud_rate\": 38400, \"parity_letter\": \"O\"}, "
            "\"comm_after_restart\": false, \"wiring\": \"\\u010cty\\u0159dr\\u00e1t\", "
            "\"wires\": 4, \"sensor\": \"Pt 1000 (3850)\", \"sensor_short_name\": \"pt1000\", "
            "\"sensor_code\": 6, \"filter\": 5, \"resistance\": null, "
            "\"resistance_text\": \"Porucha\", \"resistance_fault\": true, "
            "\"resistance_flag\": \"fault\", \"temperature\": 21.50, "
            "\"temperature_text\": \"21.50\", \"temperature_fault\": false, "
            "\"temperature_flag\": null, \"not_read\": [], \"invalid\": {}}");
}

// A profile may hold every member info writes, and no other.
TEST(InfoReportTest, EveryMemberOfTheReportIsAProfileKey) {
  // Parses a real report and asks IsInfoKey about each top-level name in it, so a member added to
  // the report but not to the profile keys fails here. The call also passes a failure text, which
  // the other tests leave out, so that a member written only then is covered too.
  const SensorCatalogue catalogue;
  JsonValue report;
  std::string error;
  ASSERT_TRUE(
      ParseJson(InfoJson(kAtItsSettings, Complete(catalogue), "a failure", 1), report, error))
      << error;
  // Without names the loop below would pass without checking anything.
  ASSERT_FALSE(report.names.empty());
  for (const std::string& key : report.names)
    EXPECT_TRUE(IsInfoKey(key)) << key;
  // The opposite case: an IsInfoKey that accepted everything would pass the loop.
  EXPECT_FALSE(IsInfoKey("colour"));
}

// A profile as an editor may save it again: behind the UTF-8 mark of
// Notepad it is the same profile; a fault in it is told by line and column.
TEST(InfoReportTest, AProfileIsReadBehindAUtf8MarkAndItsFaultsAreTold) {
  const SensorCatalogue catalogue;
  // The profile is info's own output, so this also proves that a report can be given back
  // unchanged as a profile.
  const std::string json = InfoJson(kAtItsSettings, Complete(catalogue));
  SetOptions plain, marked;
  std::string error;
  ASSERT_TRUE(ApplyProfile(json, catalogue, plain, error)) << error;
  ASSERT_TRUE(ApplyProfile("\xEF\xBB\xBF" + json, catalogue, marked, error)) << error;
  EXPECT_EQ(marked.changes, plain.changes);
  // Two empty sets of changes would be equal as well; this rules that out.
  EXPECT_TRUE(marked.ChangesAnything());

  SetOptions broken;
  EXPECT_FALSE(
      ApplyProfile("\xEF\xBB\xBF{\n  \"wires\": 4\n  \"filter\": 3\n}", catalogue, broken, error));
  EXPECT_EQ(error, "not JSON at line 3, column 3: an object without , or }");
  // "wires" stood before the fault and was well formed, yet nothing of it may remain: a profile
  // applies as a whole or not at all.
  EXPECT_FALSE(broken.ChangesAnything());
}

// Stored communication settings take effect at the next restart: until
// then the transmitter answers at those it was reached at.
TEST(InfoReportTest, StoredSettingsThatAreNotInEffectSaySo) {
  // The stored settings are 200, 38400 and Odd, those in use 1, 19200 and Even, so all three lines
  // differ. Both reports give the stored value the main place; the value in use goes into the
  // brackets of the text and into "reached_at" of the JSON.
  const SensorCatalogue catalogue;
  const InfoSubject subject = {"COM5", "ZV3", kDefaultCommSettings};  // 19200, even, 1
  const std::string text = InfoText(subject, Complete(catalogue));
  for (const char* line : {"Address:           200 (after restart; reached at 1)\n",
                           "Baud rate:         38400 (after restart; reached at 19200)\n",
                           "Parity:            Odd (after restart; reached at Even)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  const std::string json = InfoJson(subject, Complete(catalogue));
  for (const char* member :
       {"\"baud_rate\": 38400,", "\"parity_letter\": \"O\",",
        "\"reached_at\": {\"address\": 1, \"baud_rate\": 19200, \"parity_letter\": \"E\"},",
        "\"comm_after_restart\": true,"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
  }
}

// Over a pseudo-terminal a transmitter answers at any rate and parity, so
// those it was reached at are not necessarily its own; the address is.
TEST(InfoReportTest, OverALineWithoutARateOnlyTheAddressTellsARestartToCome) {
  // The false at the end of the subject says that the line has no rate of its own. The first half
  // stores address 200 against 1: only the address line mentions a restart, though 38400 and Odd
  // also differ from 19200 and Even.
  const SensorCatalogue catalogue;
  InfoSubject subject = {"/tmp/zv3", "ZV3", kDefaultCommSettings, false};
  std::string text = InfoText(subject, Complete(catalogue));  // stores 200, 38400, odd
  for (const char* line : {"Address:           200 (after restart; reached at 1)\n",
                           "Baud rate:         38400\n", "Parity:            Odd\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  ReadBackValues values = Complete(catalogue);
  // Now the address agrees and only rate and parity differ, so the flag must be false.
  // "reached_at" still gives the rate that was used.
  values.comm->address = 1;
  const std::string json = InfoJson(subject, values);
  EXPECT_NE(json.find("\"comm_after_restart\": false,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"reached_at\": {\"address\": 1, \"baud_rate\": 19200"), std::string::npos)
      << json;
}

// Failed reads and register values outside the window tool's lists.
TEST(InfoReportTest, ValuesNotReadAndOutOfRangeAreMarked) {
  // Three states are mixed here: registers never read, registers holding values outside their
  // lists, and a sensor table that was read but matched no entry. The last is no error: "sensor"
  // stays null in the values, and the report says "custom table" beside the raw code 9.
  ReadBackValues values;
  values.comm = CommRegisters{0, 8, 4};
  values.sensorCode = 9;
  values.wiring = 3;
  values.sensorTableRead = true;  // no entry with code 9
  values.filter = 31;
  const InfoSubject subject = {"/tmp/zv3", "ZV3"};
  const std::string text = InfoText(subject, values);
  for (const char* line :
       {"Firmware:          not read\n", "Serial number:     not read\n",
        "Address:           invalid (0)\n", "Baud rate:         invalid (8)\n",
        "Parity:            invalid (4)\n", "Wiring:            invalid (3)\n",
        "Sensor:            custom table\n", "Filter [s]:        invalid (31)\n",
        "Resistance [Ohm]:  not read\n", "Temperature [°C]:  not read\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  // An invalid value has null in its own member and its raw register value under "invalid", where
  // baud rate and parity are named as indexes. "not_read" holds only the four that were never
  // read. With no measurement "resistance_fault" is null rather than false, since nothing is
  // known.
  const std::string json = InfoJson(subject, values);
  for (const char* member :
       {"\"firmware\": null", "\"address\": null", "\"baud_rate\": null", "\"wiring\": null",
        "\"sensor\": \"custom table\"", "\"sensor_code\": 9", "\"resistance\": null",
        "\"resistance_text\": null", "\"resistance_fault\": null",
        "\"resistance_flag\": \"missed\"",
        "\"not_read\": [\"firmware\", \"serial_number\", \"resistance\", \"temperature\"]",
        "\"invalid\": {\"address\": 0, \"baud_index\": 8, \"parity_index\": 4, \"wiring\": 3, "
        "\"filter\": 31}"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
  }

  // The input configuration unread: neither wiring nor sensor.
  ReadBackValues none;
  // The names follow the order of the report. One missing block can account for several: the
  // communication registers for address, baud rate and parity, and the measurement for resistance
  // and temperature.
  EXPECT_EQ(NotRead(none),
            (std::vector<std::string>{"firmware", "serial_number", "address", "baud_rate", "parity",
                                      "wiring", "sensor", "filter", "resistance", "temperature"}));
}

// A fault text replaces the number together with its unit, while "Nan" keeps the °C. The words at
// the end name only the quantities concerned, resistance before temperature, with "fault" for the
// no-value pattern and "nan" for any other NaN tested.
TEST(LogLineTest, TextLinesInTheWindowToolsTexts) {
  const std::string t = "2024-05-01T14:03:22.004+02:00";
  // Leaves the unit out, as in a log of a single transmitter. A Measurement takes the temperature
  // first, the line prints the resistance first.
  const auto line = [&t](std::optional<Measurement> reading) {
    return LogTextLine({t, std::nullopt, reading});
  };
  EXPECT_EQ(line(Measurement{21.5f, 108.41f}), t + "  108.41 Ohm  21.50 °C\n");
  EXPECT_EQ(line(Measurement{kNoValue, kNoValue}),
            t + "  Porucha  Neplatná  fault: resistance, temperature\n");
  EXPECT_EQ(line(Measurement{kNoValue, 108.41f}),
            t + "  108.41 Ohm  Neplatná  fault: temperature\n");
  EXPECT_EQ(line(Measurement{SingleFromBits(0x7FC00000u), 108.41f}),
            t + "  108.41 Ohm  Nan °C  nan: temperature\n");
  EXPECT_EQ(line(std::nullopt), t + "  missed\n");
}

// On a log of several units the unit follows the time in every format.
TEST(LogLineTest, ALineOfABusNamesItsUnit) {
  // The last two entries have no reading; the fourth member makes the difference between "offline"
  // and plain "missed". A unit whose serial number is unknown shows it as "?" in text, as an empty
  // field in CSV and as null in JSON.
  const std::string t = "2024-05-01T14:03:22.004+02:00";
  const LogEntry good = {t, LogUnit{3, 23050017u}, Measurement{21.49f, 108.38f}};
  const LogEntry offline = {t, LogUnit{4, 23050018u}, std::nullopt, true};
  const LogEntry unknown = {t, LogUnit{5, std::nullopt}, std::nullopt};
  EXPECT_EQ(LogTextLine(good), t + "  #3 23050017  108.38 Ohm  21.49 °C\n");
  EXPECT_EQ(LogTextLine(offline), t + "  #4 23050018  missed (offline)\n");
  EXPECT_EQ(LogTextLine(unknown), t + "  #5 ?  missed\n");
  EXPECT_EQ(LogCsvHeader(true),
            "time,address,serial,resistance_ohm,resistance_flag,temperature_c,temperature_flag\n");
  // An empty flag still takes its field, hence the comma at the end: every line has the seven
  // fields of the header.
  EXPECT_EQ(LogCsvLine(good), t + ",3,23050017,108.38,,21.49,\n");
  EXPECT_EQ(LogCsvLine(offline), t + ",4,23050018,,offline,,offline\n");
  EXPECT_EQ(LogCsvLine(unknown), t + ",5,,,missed,,missed\n");
  EXPECT_EQ(LogJsonLine(good), "{\"time\": \"" + t +
                                   "\", \"address\": 3, \"serial\": 23050017, \"resistance_ohm\": "
                                   "108.38, \"resistance_flag\": null, \"temperature_c\": 21.49, "
                                   "\"temperature_flag\": null}\n");
  EXPECT_EQ(LogJsonLine(unknown), "{\"time\": \"" + t +
                                      "\", \"address\": 5, \"serial\": null, \"resistance_ohm\": "
                                      "null, \"resistance_flag\": \"missed\", \"temperature_c\": "
                                      "null, \"temperature_flag\": \"missed\"}\n");
}

// Machine-readable output: numbers only in number fields, and a flag that
// says why a value has none. The same fields in CSV, in JSON lines and in
// the info report's JSON.
TEST(MachineReadableTest, NumberFieldsCarryNumbersOnlyAndFlagsSayWhy) {
  const std::string t = "2024-05-01T14:03:22.004+02:00";
  struct Case {
    const char* name;
    std::optional<Measurement> reading;
    const char* csv;                               // after the time
    const char* jsonl;                             // after the time member
    const char *infoResistance, *infoTemperature;  // the info report's members
  };
  // An infinite value shares the flag "nan", because it cannot be written as a JSON number either.
  // 3e30 is finite and so has no flag, but is written with an exponent and nine significant
  // digits; 2.99999989e+30 is the float nearest to 3e30.
  const Case cases[] = {
      {"good", Measurement{21.5f, 108.41f}, ",108.41,,21.50,",
       "\"resistance_ohm\": 108.41, \"resistance_flag\": null, \"temperature_c\": 21.50, "
       "\"temperature_flag\": null}",
       "\"resistance\": 108.41,", "\"temperature\": 21.50,"},
      {"sensor fault", Measurement{kNoValue, kNoValue}, ",,fault,,fault",
       "\"resistance_ohm\": null, \"resistance_flag\": \"fault\", \"temperature_c\": null, "
       "\"temperature_flag\": \"fault\"}",
       "\"resistance_flag\": \"fault\",", "\"temperature_flag\": \"fault\","},
      {"NaN temperature", Measurement{SingleFromBits(0x7FC00000u), 108.41f}, ",108.41,,,nan",
       "\"resistance_ohm\": 108.41, \"resistance_flag\": null, \"temperature_c\": null, "
       "\"temperature_flag\": \"nan\"}",
       "\"resistance_flag\": null,", "\"temperature\": null,"},
      {"infinite resistance", Measurement{21.5f, SingleFromBits(0x7F800000u)}, ",,nan,21.50,",
       "\"resistance_ohm\": null, \"resistance_flag\": \"nan\", \"temperature_c\": 21.50, "
       "\"temperature_flag\": null}",
       "\"resistance_flag\": \"nan\",", "\"temperature_flag\": null,"},
      {"too large for two decimals", Measurement{3e30f, 108.41f}, ",108.41,,2.99999989e+30,",
       "\"resistance_ohm\": 108.41, \"resistance_flag\": null, \"temperature_c\": "
       "2.99999989e+30, \"temperature_flag\": null}",
       "\"resistance\": 108.41,", "\"temperature\": 2.99999989e+30,"},
      {"missed", std::nullopt, ",,missed,,missed",
       "\"resistance_ohm\": null, \"resistance_flag\": \"missed\", \"temperature_c\": null, "
       "\"temperature_flag\": \"missed\"}",
       "\"resistance_flag\": \"missed\",", "\"temperature_flag\": \"missed\","},
  };
  EXPECT_EQ(LogCsvHeader(false),
            "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag\n");
  // Each reading goes through the three writers in turn, so that they cannot drift apart in what
  // they call a fault, a NaN or a miss.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a unit the address and serial fields disappear, in line with LogCsvHeader(false).
    EXPECT_EQ(LogCsvLine({t, std::nullopt, c.reading}), t + c.csv + "\n");
    EXPECT_EQ(LogJsonLine({t, std::nullopt, c.reading}),
              "{\"time\": \"" + t + "\", " + c.jsonl + "\n");
    // Everything but the measurement stays unread, so only the two members named in the case are
    // looked for, not the whole report.
    ReadBackValues values;
    values.measurement = c.reading;
    const std::string json = InfoJson(kAtItsSettings, values);
    for (const char* member : {c.infoResistance, c.infoTemperature})
      EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
  }
}

TEST(JsonWriterTest, StringsAreAsciiWithEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"ZV3", "\"ZV3\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\x01", "\"\\u000a\\u0009\\u0001\""},
      {"°C", "\"\\u00b0C\""},
      {"Čtyřdrát", "\"\\u010cty\\u0159dr\\u00e1t\""},
      {"\xF0\x9F\x8C\xA1", "\"\\ud83c\\udf21\""},  // beyond the basic plane: a surrogate pair
      {"\xFF", "\"\\ufffd\""},                     // not UTF-8
      {"\xC3", "\"\\ufffd\""},                     // cut short
      {"\xC0\xAF", "\"\\ufffd\""},                 // overlong
      {"\xED\xA0\x80", "\"\\ufffd\""},             // a surrogate in UTF-8
  };
  for (const auto& [text, json] : cases)
    EXPECT_EQ(JsonString(text), json) << json;
}

// Texts such as "-0.00", which MeasuredText can produce, must pass, while "Nan" must not: this is
// the test that keeps words out of number fields.
TEST(JsonWriterTest, NumbersAsJsonHasThem) {
  for (const char* number : {"0", "-0.00", "21.50", "123456792.00", "-1"})
    EXPECT_TRUE(IsJsonNumber(number)) << number;
  // Beside the words, these are forms that many number parsers accept but JSON's grammar forbids:
  // a leading zero, a point without digits on one side, a plus sign.
  for (const char* other : {"", "-", "Nan", "+Inf", "-Inf", "Mimo rozsah", "01", "1.", ".5", "+1"})
    EXPECT_FALSE(IsJsonNumber(other)) << other;
}

// Members appear in the order of the calls, not sorted. Only the outer object is spread over
// lines; the nested one stays inline. Number takes a text, so 1.50 keeps its final zero.
TEST(JsonWriterTest, ObjectsKeepTheirOrderAndNestInline) {
  JsonObject inner;
  inner.Int("a", -1).Bool("b", false);
  JsonObject outer;
  outer.String("s", "x").Null("n").Strings("l", {"p", "q"}).Object("o", inner).Number("f", "1.50");
  EXPECT_EQ(outer.Text(),
            "{\n  \"s\": \"x\",\n  \"n\": null,\n  \"l\": [\"p\", \"q\"],\n"
            "  \"o\": {\"a\": -1, \"b\": false},\n  \"f\": 1.50\n}\n");
  // An empty object has no line break between its braces, only the one at the end.
  EXPECT_EQ(JsonObject().Text(), "{}\n");
}

// An array of objects: one a line in a report, all on one line inline,
// nested as deep as it goes.
TEST(JsonWriterTest, ArraysOfObjectsAreOneALineInTextAndOnOneLineInline) {
  const JsonObject first = JsonObject().Int("a", 1), second = JsonObject().Int("a", 2);
  JsonObject list;
  // The second array is empty and must be [] in both forms, without lines of its own.
  list.Objects("l", {first, second}).Objects("e", {});
  // The last two rows nest the list once more. Even in Text only an array directly in the
  // outermost object has one object a line; inside "o" the same array is written inline.
  const struct {
    const char* what;
    std::string written;
    const char* expected;
  } cases[] = {
      {"text", list.Text(),
       "{\n  \"l\": [\n    {\"a\": 1},\n    {\"a\": 2}\n  ],\n  \"e\": []\n}\n"},
      {"inline", list.Inline(), "{\"l\": [{\"a\": 1}, {\"a\": 2}], \"e\": []}"},
      {"nested in text", JsonObject().Object("o", list).Text(),
       "{\n  \"o\": {\"l\": [{\"a\": 1}, {\"a\": 2}], \"e\": []}\n}\n"},
      {"nested inline", JsonObject().Objects("n", {list}).Inline(),
       "{\"n\": [{\"l\": [{\"a\": 1}, {\"a\": 2}], \"e\": []}]}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.written, c.expected) << c.what;
}

}  // namespace
