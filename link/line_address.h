// LineAddress: the line a user names, a serial port or a transmitter
// behind the network, taken apart once from its text.
//
//   COM3, com3, \\.\COM12      a COM port (1 to 255)
//   /dev/ttyUSB0, ttyUSB0      a device path; a bare name is a device
//   tcp://HOST:PORT            RTU frames over a raw TCP connection
//   rfc2217://HOST:PORT        RTU frames through a remote serial port
//   modbus-tcp://HOST[:PORT]   Modbus TCP, port 502 unless given
//
// HOST is a name, a dotted IPv4 address, or an IPv6 address in brackets
// ("[::1]", "[fe80::1%eth0]"). A serial port's value holds the device path
// the platform opens, so that whoever opens it passes it on as it is. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LineKind {
  kSerial,      // a serial port of this computer
  kRtuOverTcp,  // tcp://
  kRfc2217,     // rfc2217://
  kModbusTcp,   // modbus-tcp://
};

struct LineAddress {
  LineKind kind = LineKind::kSerial;
  // A serial port: the device path opened, "\\.\COM3" on Win32,
  // "/dev/ttyUSB0" on POSIX.
  std::string device;
  // A network line: the host as a name (lower case), a dotted IPv4
  // address, or an IPv6 address without its brackets (its zone after
  // "%"), and the TCP port.
  std::string host;
  uint16_t port = 0;

  bool operator==(const LineAddress&) const = default;
};

// How a platform names its serial devices: Win32 opens "\\.\NAME", with
// COM names in capitals; POSIX opens a path, a bare name under /dev.
enum class DeviceNaming { kWin32, kPosix };
#ifdef _WIN32
constexpr DeviceNaming kPlatformNaming = DeviceNaming::kWin32;
#else
constexpr DeviceNaming kPlatformNaming = DeviceNaming::kPosix;
#endif

// The serial device `device`, opened as it is named.
inline LineAddress SerialLineAddress(const char* device) {
  LineAddress address;
  address.device = device;
  return address;
}

// Whether the line is reached over the network.
inline bool IsNetworkLine(LineKind kind) { return kind != LineKind::kSerial; }

// Modbus TCP's own port, for modbus-tcp:// without one.
constexpr uint16_t kModbusTcpPort = 502;

// False, with `why` saying what was wrong and what would do, for a text
// that names no line; `address` is then left as it was. Serial ports are
// named as `naming` opens them.
bool ParseLineAddress(const std::string& text, DeviceNaming naming, LineAddress& address,
                      std::string& why);
inline bool ParseLineAddress(const std::string& text, LineAddress& address, std::string& why) {
  return ParseLineAddress(text, kPlatformNaming, address, why);
}

// How the text of each line behind the network begins: "tcp://", ...
std::vector<std::string> NetworkLineSchemes();

// The text of a line for messages ("COM3", "/dev/ttyUSB0",
// "tcp://[::1]:5020"); it parses back, with the naming the value was
// parsed with, to the same value.
std::string LineAddressText(const LineAddress& address);
