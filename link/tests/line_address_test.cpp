// The texts a user names a line with: which are taken and as what, which
// are refused and why, and that a line's text for messages names the same
// line again.
#include "link/line_address.h"

#include <gtest/gtest.h>

#include "link/line_address_refusal.h"

namespace {

constexpr DeviceNaming kNamings[] = {DeviceNaming::kWin32, DeviceNaming::kPosix};

const char* NamingName(DeviceNaming naming) {
  return naming == DeviceNaming::kWin32 ? "Win32" : "POSIX";
}

// The text of the value parses back, with the same naming, to the value.
void ExpectRoundTrip(const LineAddress& address, DeviceNaming naming) {
  const std::string text = LineAddressText(address);
  LineAddress again;
  std::string why;
  ASSERT_TRUE(ParseLineAddress(text, naming, again, why)) << text << ": " << why;
  EXPECT_EQ(again, address) << text;
}

// The device each platform opens for a serial port's text; nullptr where
// the platform has no such name.
struct SerialCase {
  const char* text;
  const char* win32Device;
  const char* posixDevice;
  const char* win32Text;  // the line's text for messages
  const char* posixText;
};

TEST(LineAddressTest, ASerialPortIsTheDevicePathThePlatformOpens) {
  const SerialCase cases[] = {
      {"COM3", "\\\\.\\COM3", "/dev/COM3", "COM3", "/dev/COM3"},
      {"com3", "\\\\.\\COM3", "/dev/com3", "COM3", "/dev/com3"},
      {"CoM255", "\\\\.\\COM255", "/dev/CoM255", "COM255", "/dev/CoM255"},
      {"COM1", "\\\\.\\COM1", "/dev/COM1", "COM1", "/dev/COM1"},
      {"\\\\.\\COM12", "\\\\.\\COM12", "/dev/COM12", "COM12", "/dev/COM12"},
      {"\\\\.\\com12", "\\\\.\\COM12", "/dev/com12", "COM12", "/dev/com12"},
      {"CNCA0", "\\\\.\\CNCA0", "/dev/CNCA0", "CNCA0", "/dev/CNCA0"},
      {"ttyUSB0", "\\\\.\\ttyUSB0", "/dev/ttyUSB0", "ttyUSB0", "/dev/ttyUSB0"},
      {"\\\\.\\ttyUSB0", "\\\\.\\ttyUSB0", "/dev/ttyUSB0", "ttyUSB0", "/dev/ttyUSB0"},
      {"COMPORT", "\\\\.\\COMPORT", "/dev/COMPORT", "COMPORT", "/dev/COMPORT"},
      {"/dev/ttyUSB0", nullptr, "/dev/ttyUSB0", nullptr, "/dev/ttyUSB0"},
      {"/dev/pts/3", nullptr, "/dev/pts/3", nullptr, "/dev/pts/3"},
      {"run/zv3", nullptr, "run/zv3", nullptr, "run/zv3"},
      {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", nullptr,
       "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", nullptr,
       "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
      // A host and port without a scheme names no network line.
      {"gateway:502", "\\\\.\\gateway:502", "/dev/gateway:502", "gateway:502", "/dev/gateway:502"},
  };
  for (const SerialCase& c : cases) {
    for (DeviceNaming naming : kNamings) {
      SCOPED_TRACE(std::string(c.text) + " on " + NamingName(naming));
      const bool win32 = naming == DeviceNaming::kWin32;
      const char* device = win32 ? c.win32Device : c.posixDevice;
      LineAddress address;
      std::string why;
      ASSERT_EQ(ParseLineAddress(c.text, naming, address, why), device != nullptr) << why;
      if (device == nullptr) continue;
      EXPECT_EQ(address.kind, LineKind::kSerial);
      EXPECT_EQ(address.device, device);
      EXPECT_EQ(address.host, "");
      EXPECT_EQ(address.port, 0);
      EXPECT_EQ(LineAddressText(address), win32 ? c.win32Text : c.posixText);
      ExpectRoundTrip(address, naming);
    }
  }
}

struct NetworkCase {
  const char* text;
  LineKind kind;
  const char* host;
  uint16_t port;
  const char* canonical;
};

TEST(LineAddressTest, ANetworkLineIsItsKindHostAndPort) {
  const NetworkCase cases[] = {
      {"tcp://gateway:4001", LineKind::kRtuOverTcp, "gateway", 4001, "tcp://gateway:4001"},
      {"tcp://10.0.0.7:502", LineKind::kRtuOverTcp, "10.0.0.7", 502, "tcp://10.0.0.7:502"},
      {"tcp://[::1]:5020", LineKind::kRtuOverTcp, "::1", 5020, "tcp://[::1]:5020"},
      {"TCP://Hall-2.Plant.example:1", LineKind::kRtuOverTcp, "hall-2.plant.example", 1,
       "tcp://hall-2.plant.example:1"},
      {"tcp://gw_7:65535", LineKind::kRtuOverTcp, "gw_7", 65535, "tcp://gw_7:65535"},
      {"tcp://0.0.0.0:1", LineKind::kRtuOverTcp, "0.0.0.0", 1, "tcp://0.0.0.0:1"},
      {"tcp://255.255.255.255:2", LineKind::kRtuOverTcp, "255.255.255.255", 2,
       "tcp://255.255.255.255:2"},
      {"rfc2217://moxa.local:950", LineKind::kRfc2217, "moxa.local", 950,
       "rfc2217://moxa.local:950"},
      {"rfc2217://[FD00::A:1]:4000", LineKind::kRfc2217, "fd00::a:1", 4000,
       "rfc2217://[fd00::a:1]:4000"},
      {"modbus-tcp://plc", LineKind::kModbusTcp, "plc", kModbusTcpPort, "modbus-tcp://plc:502"},
      {"modbus-tcp://plc:1502", LineKind::kModbusTcp, "plc", 1502, "modbus-tcp://plc:1502"},
      {"modbus-tcp://[fe80::1%eth0]", LineKind::kModbusTcp, "fe80::1%eth0", kModbusTcpPort,
       "modbus-tcp://[fe80::1%eth0]:502"},
      {"modbus-tcp://[FE80::1%Eth0]:503", LineKind::kModbusTcp, "fe80::1%Eth0", 503,
       "modbus-tcp://[fe80::1%Eth0]:503"},
      {"modbus-tcp://[::]", LineKind::kModbusTcp, "::", kModbusTcpPort, "modbus-tcp://[::]:502"},
      {"tcp://[1:2:3:4:5:6:7:8]:9", LineKind::kRtuOverTcp, "1:2:3:4:5:6:7:8", 9,
       "tcp://[1:2:3:4:5:6:7:8]:9"},
      {"tcp://[1::2:3:4:5:6:7]:9", LineKind::kRtuOverTcp, "1::2:3:4:5:6:7", 9,
       "tcp://[1::2:3:4:5:6:7]:9"},
      {"tcp://[::ffff:192.0.2.1]:9", LineKind::kRtuOverTcp, "::ffff:192.0.2.1", 9,
       "tcp://[::ffff:192.0.2.1]:9"},
      {"tcp://[fe80::%12]:9", LineKind::kRtuOverTcp, "fe80::%12", 9, "tcp://[fe80::%12]:9"},
  };
  for (const NetworkCase& c : cases) {
    for (DeviceNaming naming : kNamings) {
      SCOPED_TRACE(std::string(c.text) + " on " + NamingName(naming));
      LineAddress address;
      std::string why;
      ASSERT_TRUE(ParseLineAddress(c.text, naming, address, why)) << why;
      EXPECT_EQ(address.kind, c.kind);
      EXPECT_EQ(address.host, c.host);
      EXPECT_EQ(address.port, c.port);
      EXPECT_EQ(address.device, "");
      EXPECT_EQ(LineAddressText(address), c.canonical);
      ExpectRoundTrip(address, naming);
    }
  }
}

struct RefusedCase {
  const char* text;
  const char* reason;  // a part of why
};

TEST(LineAddressTest, ATextThatNamesNoLineIsRefusedSayingWhatWouldDo) {
  const RefusedCase cases[] = {
      {"", "the line is empty: give a COM port (COM3), a device (/dev/ttyUSB0), tcp://HOST:PORT"},
      {"udp://gateway:502",
       "no line is reached through \"udp://\": give tcp://HOST:PORT, "
       "rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT]"},
      {"http://gateway/", "\"http://\""},
      {"tcp:gateway:502", "\"tcp:\" is not followed by \"//\""},
      {"TCP:gateway:502", "\"TCP:\" is not followed by \"//\""},
      {"tcp:x://gateway:502", "\"tcp:\" is not followed by \"//\""},
      {"\\\\.\\tcp://gateway:502", "a network line takes no \\\\.\\: give tcp://HOST:PORT"},
      {"\\\\.\\udp://x", "a network line takes no \\\\.\\"},
      {"\\\\.\\modbus-tcp:x", "a network line takes no \\\\.\\"},
      {"tcp://gateway", "tcp:// needs a port: give tcp://HOST:PORT"},
      {"rfc2217://[::1]", "rfc2217:// needs a port: give rfc2217://HOST:PORT"},
      {"tcp://gateway:", "no port after \":\": give a port from 1 to 65535"},
      {"modbus-tcp://plc:", "no port after \":\""},
      {"tcp://gateway:0", "\"0\" is not a port from 1 to 65535"},
      {"tcp://gateway:65536", "\"65536\" is not a port from 1 to 65535"},
      {"tcp://gateway:99999999999999999999", "\"99999999999999999999\" is not a port"},
      {"tcp://gateway:0502", "\"0502\" is not a port"},
      {"tcp://gateway:+5", "\"+5\" is not a port"},
      {"tcp://gateway:5x", "\"5x\" is not a port"},
      {"tcp://gateway:502/unit/1", "\"/unit/1\" follows the host and port: give tcp://HOST:PORT"},
      {"modbus-tcp://plc/", "\"/\" follows the host and port: give modbus-tcp://HOST[:PORT]"},
      {"tcp://gateway:502?unit=1", "\"?unit=1\" follows the host and port"},
      {"tcp://gateway:502#x", "\"#x\" follows the host and port"},
      {"tcp://user@gateway:1", "a line takes no user name or password before \"@\""},
      {"tcp://", "no host after tcp://: give tcp://HOST:PORT"},
      {"tcp://:502", "no host after tcp://"},
      {"tcp://::1:5020", "an IPv6 address goes in brackets: tcp://[::1]:PORT"},
      {"modbus-tcp://fe80::1", "an IPv6 address goes in brackets: modbus-tcp://[::1]"},
      {"tcp://[::1:5020", "the IPv6 address's \"[\" is not closed by \"]\""},
      {"tcp://[::1]5020", "\"5020\" follows the IPv6 address"},
      {"tcp://[gateway]:1", "\"[gateway]\" is not an IPv6 address in brackets"},
      {"tcp://[]:1", "\"[]\" is not an IPv6 address"},
      {"tcp://[1:2:3:4:5:6:7:8:9]:1", "is not an IPv6 address"},
      {"tcp://[1::2::3]:1", "is not an IPv6 address"},
      {"tcp://[1:::2]:1", "is not an IPv6 address"},
      {"tcp://[12345::1]:1", "is not an IPv6 address"},
      {"tcp://[1:2:3:4:5:6:7:8::]:1", "is not an IPv6 address"},
      {"tcp://[::1.2.3]:1", "is not an IPv6 address"},
      {"tcp://[fe80::1%]:1", "\"%\" is no zone of an IPv6 address"},
      {"tcp://[fe80::1%e/0]:1", "follows the host and port"},
      {"tcp://[fe80::1%e 0]:1", "\"%e 0\" is no zone"},
      {"tcp://10.0.0.256:1", "\"10.0.0.256\" is not an IPv4 address"},
      {"tcp://10.0.0:1", "\"10.0.0\" is not an IPv4 address"},
      {"tcp://10.0.0.07:1", "\"10.0.0.07\" is not an IPv4 address"},
      {"tcp://502:1", "\"502\" is not an IPv4 address"},
      {"tcp://gate way:1", "\"gate way\" is no host name"},
      {"tcp://-gateway:1", "\"-gateway\" is no host name"},
      {"tcp://gateway-:1", "is no host name"},
      {"tcp://plant..example:1", "is no host name"},
      {"tcp://gateway.:1", "is no host name"},
      {"tcp://g\xc3\xa4rten:1", "is no host name"},
      {"COM0", "\"COM0\" is no COM port: COM ports run from COM1 to COM255"},
      {"com256", "\"com256\" is no COM port"},
      {"COM03", "\"COM03\" is no COM port"},
      {"COM99999999999999999999", "is no COM port"},
      {"\\\\.\\COM0", "\"COM0\" is no COM port"},
      {"\\\\.\\", "no device name after \\\\.\\"},
      {"\\\\.\\\\\\.\\COM3", "\\\\.\\ comes twice: give \\\\.\\NAME"},
      {"\\\\.\\\\\\.\\/dev/ttyS0", "\\\\.\\ comes twice"},
      {"COM3\n", "the line holds a control character"},
      {"tcp://gateway:502\r", "the line holds a control character"},
      {"CO\tM3", "the line holds a control character"},
      {"COM3\x7f", "the line holds a control character"},
      {" COM3", "\" COM3\" begins or ends with a space"},
      {"COM3 ", "begins or ends with a space"},
      {"\\\\.\\ COM3", "\" COM3\" begins or ends with a space"},
  };
  for (const RefusedCase& c : cases) {
    for (DeviceNaming naming : kNamings) {
      SCOPED_TRACE(std::string(c.text) + " on " + NamingName(naming));
      const LineAddress before{LineKind::kRfc2217, "", "untouched", 7};
      LineAddress address = before;
      std::string why;
      EXPECT_FALSE(ParseLineAddress(c.text, naming, address, why));
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
      EXPECT_EQ(address, before);
    }
  }
}

struct RefusalCase {
  const char* text;
  LineAddressRefusal::Kind kind;
  const char* part;
  LineKind scheme;
};

// What a program that words refusals itself is told: the kind, the part of
// the text at fault, and the scheme whose shape the text should have.
TEST(LineAddressTest, ARefusalNamesItsKindThePartAtFaultAndTheScheme) {
  using Kind = LineAddressRefusal::Kind;
  constexpr LineKind kSerial = LineKind::kSerial, kTcp = LineKind::kRtuOverTcp;
  constexpr LineKind kModbus = LineKind::kModbusTcp;
  const RefusalCase cases[] = {
      {"", Kind::kEmpty, "", kSerial},
      {"COM3\n", Kind::kControlCharacter, "", kSerial},
      {"\\\\.\\", Kind::kNoDeviceName, "", kSerial},
      {"\\\\.\\\\\\.\\COM3", Kind::kDevicePrefixTwice, "", kSerial},
      {"\\\\.\\tcp://gateway:502", Kind::kDevicePrefixNetwork, "", kSerial},
      {" COM3", Kind::kSpaceAtEnd, " COM3", kSerial},
      {"com256", Kind::kComNumber, "com256", kSerial},
      {"tcp:gateway:502", Kind::kNoSlashes, "tcp:", kSerial},
      {"udp://gateway:502", Kind::kUnknownScheme, "udp://", kSerial},
      {"tcp://gw:S3cret@gateway:502", Kind::kUserInfo, "", kTcp},
      {"modbus-tcp://plc/unit/1", Kind::kAfterPort, "/unit/1", kModbus},
      {"tcp://[::1:5020", Kind::kUnclosedBracket, "", kTcp},
      {"tcp://[::1]5020", Kind::kAfterIpv6, "5020", kTcp},
      {"modbus-tcp://fe80::1", Kind::kBareIpv6, "", kModbus},
      {"tcp://:502", Kind::kNoHost, "", kTcp},
      {"rfc2217://moxa", Kind::kNoPort, "", LineKind::kRfc2217},
      {"modbus-tcp://plc:", Kind::kEmptyPort, "", kModbus},
      {"tcp://gateway:0502", Kind::kBadPort, "0502", kTcp},
      {"tcp://[gateway]:1", Kind::kBadIpv6, "[gateway]", kTcp},
      {"modbus-tcp://[fe80::1%e 0]", Kind::kBadZone, "%e 0", kModbus},
      {"tcp://10.0.0.256:1", Kind::kBadIpv4, "10.0.0.256", kTcp},
      {"modbus-tcp://-plc", Kind::kBadHostName, "-plc", kModbus},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.text);
    LineAddress address;
    LineAddressRefusal refusal;
    ASSERT_FALSE(ParseLineAddress(c.text, DeviceNaming::kPosix, address, refusal));
    EXPECT_EQ(refusal.kind, c.kind);
    EXPECT_EQ(refusal.part, c.part);
    EXPECT_EQ(refusal.scheme, c.scheme);
    std::string why;
    ASSERT_FALSE(ParseLineAddress(c.text, DeviceNaming::kPosix, address, why));
    EXPECT_EQ(why, LineAddressRefusalText(refusal));
  }
  LineAddress address;
  LineAddressRefusal refusal;
  ASSERT_FALSE(ParseLineAddress("/dev/ttyUSB0", DeviceNaming::kWin32, address, refusal));
  EXPECT_EQ(refusal.kind, Kind::kNotWin32Device);
  EXPECT_EQ(refusal.part, "/dev/ttyUSB0");
}

// Win32 opens devices by name alone; a path is another system's.
TEST(LineAddressTest, Win32RefusesAPathSayingWhatItTakes) {
  const RefusedCase cases[] = {
      {"/dev/ttyUSB0",
       "\"/dev/ttyUSB0\" is no device name of Windows: give a COM port (COM3) "
       "or \\\\.\\NAME"},
      {"\\\\.\\pipe\\zv3", "\"pipe\\zv3\" is no device name of Windows"},
  };
  for (const RefusedCase& c : cases) {
    LineAddress address;
    std::string why;
    EXPECT_FALSE(ParseLineAddress(c.text, DeviceNaming::kWin32, address, why)) << c.text;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// What the refusal says of a text with user information leaves out what
// may be a password, and any other part of the text after "//".
TEST(LineAddressTest, ARefusalNeverTellsAPassword) {
  const char* const texts[] = {
      "tcp://gw:S3cret@gateway:502",
      "modbus-tcp://S3cret@plc",
      "tcp://gw:S3cret@gateway:502/path",
  };
  for (const char* text : texts) {
    LineAddress address;
    std::string why;
    EXPECT_FALSE(ParseLineAddress(text, address, why)) << text;
    EXPECT_NE(why.find("no user name or password"), std::string::npos) << why;
    EXPECT_EQ(why.find("S3cret"), std::string::npos) << why;
  }
}

// Without a naming, a text is taken as the platform built for opens it.
TEST(LineAddressTest, ThePlatformsOwnNamingIsTheDefault) {
  LineAddress address;
  std::string why;
  ASSERT_TRUE(ParseLineAddress("com7", address, why)) << why;
#ifdef _WIN32
  EXPECT_EQ(address.device, "\\\\.\\COM7");
#else
  EXPECT_EQ(address.device, "/dev/com7");
#endif
}

}  // namespace
