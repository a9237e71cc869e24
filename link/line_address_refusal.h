// Why a text names no line (line_address.h): what is wrong and the part of
// the text that is, so that each program words it in its own language.
// The English words are here, for zv3 and the messages of the link.
#pragma once

#include <string>

#include "link/line_address.h"

struct LineAddressRefusal {
  enum class Kind {
    kEmpty,
    kControlCharacter,
    kNoDeviceName,         // "\\.\" alone
    kDevicePrefixTwice,    // "\\.\\\.\..."
    kDevicePrefixNetwork,  // "\\.\" before a network line
    kSpaceAtEnd,           // `part`, a serial port's name, begins or ends with a space
    kComNumber,            // `part` is COM0, COM256 or such
    kNotWin32Device,       // `part` holds a "/" or "\", which Win32 names no device with
    kNoSlashes,            // `part` ("tcp:") is not followed by "//"
    kUnknownScheme,        // no line is reached through `part` ("udp://")
    kUserInfo,             // a user name or password before "@", never quoted
    kAfterPort,            // `part` follows the host and port
    kUnclosedBracket,      // the IPv6 address's "[" has no "]"
    kAfterIpv6,            // `part` follows "[...]" where ":PORT" would
    kBareIpv6,             // an IPv6 address without brackets
    kNoHost,
    kNoPort,     // the scheme has no port of its own
    kEmptyPort,  // nothing after ":"
    kBadPort,    // `part` is no port from 1 to 65535
    kBadIpv6,    // `part` ("[...]") is no IPv6 address
    kBadZone,    // `part` ("%...") is no zone of an IPv6 address
    kBadIpv4,    // `part` is no IPv4 address
    kBadHostName,
  };
  Kind kind = Kind::kEmpty;
  std::string part;
  // The scheme the text named, for a refusal of a network line's host or
  // port: the shape the text should have.
  LineKind scheme = LineKind::kSerial;
};

// The lines there are, for the hints.
constexpr char kAnySerialLine[] = "a COM port (COM3), a device (/dev/ttyUSB0)";
constexpr char kAnyNetworkLine[] =
    "tcp://HOST:PORT, rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT]";
constexpr unsigned kMinComNumber = 1;
constexpr unsigned kMaxComNumber = 255;
constexpr unsigned kMinNetworkPort = 1;
constexpr unsigned kMaxNetworkPort = 65535;

// "tcp", "rfc2217", "modbus-tcp" for a network line's kind; null for a
// serial port.
const char* LineSchemeName(LineKind kind);
// The port a scheme's line takes when the text gives none; 0: the text must.
uint16_t LineSchemeDefaultPort(LineKind kind);
// "tcp://HOST:PORT", "modbus-tcp://HOST[:PORT]".
std::string LineSchemeShape(LineKind kind);

// ParseLineAddress, with why a text is refused as it is.
bool ParseLineAddress(const std::string& text, DeviceNaming naming, LineAddress& address,
                      LineAddressRefusal& refusal);

// What was wrong and what would do, in English: "tcp:// needs a port:
// give tcp://HOST:PORT".
std::string LineAddressRefusalText(const LineAddressRefusal& refusal);
