/*
 * Turns the text a user gives for a line into a LineAddress, and a LineAddress back into text.
 * ParseLineAddress refuses empty text and control characters, strips a Win32 device prefix, and
 * lets IsNetworkLike decide between ParseSerial and a scheme lookup followed by ParseNetwork. The
 * kSchemes table serves both directions, so a scheme's spelling and default port are set in one
 * place. Both parsers assign `address` as their last step, so a refusal leaves the caller's value
 * as it was and explains itself in `why`. No state is kept between calls.
 */
#include "link/line_address.h"

#include "link/network_host.h"

namespace {

constexpr char kSchemeEnd[] = "://";
constexpr char kWin32DevicePrefix[] = "\\\\.\\";
constexpr char kDeviceDirectory[] = "/dev/";
constexpr char kComName[] = "COM";
constexpr unsigned kMinComNumber = 1;
constexpr unsigned kMaxComNumber = 255;
// Bounds the text before it is converted; the range check on the number comes afterwards.
constexpr size_t kMaxComDigits = 3;
constexpr unsigned kMinPort = 1;
constexpr unsigned kMaxPort = 65535;
constexpr size_t kMaxPortDigits = 5;
constexpr char kDelete = '\x7f';

constexpr char kAnyNetworkLine[] =
    "tcp://HOST:PORT, rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT]";
constexpr char kAnySerialLine[] = "a COM port (COM3), a device (/dev/ttyUSB0)";

std::string AnyLine() { return std::string(kAnySerialLine) + ", " + kAnyNetworkLine; }

// The lines behind the network; a port of 0 means the text must give one.
struct Scheme {
  LineKind kind;
  const char* name;
  uint16_t defaultPort;
};
constexpr Scheme kSchemes[] = {
    {LineKind::kRtuOverTcp, "tcp", 0},
    {LineKind::kRfc2217, "rfc2217", 0},
    {LineKind::kModbusTcp, "modbus-tcp", kModbusTcpPort},
};

// Case does not matter: "TCP" finds "tcp". The pointer leads into the constant table, so it stays
// valid after the call.
const Scheme* SchemeNamed(const std::string& name) {
  for (const Scheme& scheme : kSchemes)
    if (AsciiLowerCase(name) == scheme.name) return &scheme;
  return nullptr;
}

// Null for kSerial, which has no entry in the table; LineAddressText takes that as its sign of a
// serial port.
const Scheme* SchemeOf(LineKind kind) {
  for (const Scheme& scheme : kSchemes)
    if (scheme.kind == kind) return &scheme;
  return nullptr;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllDigits(const std::string& text) {
  for (char c : text)
    if (!IsDigit(c)) return false;
  // Empty text is not a number, so "COM" alone is no COM name and is handled like any other device
  // name.
  return !text.empty();
}

// A URL's scheme: a letter, then letters, digits, "+", "-" or ".".
bool IsSchemeName(const std::string& text) {
  if (text.empty() || !IsLetter(text[0])) return false;
  for (char c : text)
    if (!IsLetter(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

bool HasControlCharacter(const std::string& text) {
  for (char c : text)
    if ((c >= '\0' && c < ' ') || c == kDelete) return true;
  return false;
}

bool StartsWith(const std::string& text, const std::string& start) {
  // compare() clips the range to the text's length, so a text shorter than `start` simply compares
  // unequal.
  return text.compare(0, start.size(), start) == 0;
}

// Decimal digits alone, within [min, max], with no leading zero.
bool DecimalIn(const std::string& text, size_t maxDigits, unsigned min, unsigned max,
               unsigned& value) {
  if (!AllDigits(text) || text.size() > maxDigits || (text.size() > 1 && text[0] == '0'))
    return false;
  // The length check above keeps std::stoul from throwing: at most five digits reach it, so 99999
  // is the largest value. `value` is written even when it is then found out of range.
  value = unsigned(std::stoul(text));
  return value >= min && value <= max;
}

// "COM" in any case and digits alone: a COM port's name, whatever its
// number.
bool IsComName(const std::string& name) {
  const size_t prefix = sizeof(kComName) - 1;
  return name.size() > prefix &&
         AsciiLowerCase(name.substr(0, prefix)) == AsciiLowerCase(kComName) &&
         AllDigits(name.substr(prefix));
}

// `name` without the Win32 device prefix.
bool ParseSerial(std::string name, DeviceNaming naming, LineAddress& address, std::string& why) {
  // front() and back() need a name that is not empty; ParseLineAddress has refused both an empty
  // text and an empty rest after the prefix.
  if (name.front() == ' ' || name.back() == ' ') {
    why = Quoted(name) + " begins or ends with a space";
    return false;
  }
  if (IsComName(name)) {
    unsigned number = 0;
    // COM0 and COM256 fail the range, COM1000 the digit count and COM03 the leading zero. The
    // check runs under either naming, so COM300 is refused on POSIX too, where COM3 becomes
    // /dev/COM3.
    if (!DecimalIn(name.substr(sizeof(kComName) - 1), kMaxComDigits, kMinComNumber, kMaxComNumber,
                   number)) {
      why = Quoted(name) + " is no COM port: COM ports run from COM" +
            std::to_string(kMinComNumber) + " to COM" + std::to_string(kMaxComNumber);
      return false;
    }
    // Win32 names devices in any case; one value for each port.
    if (naming == DeviceNaming::kWin32) name = kComName + std::to_string(number);
  }
  if (naming == DeviceNaming::kWin32) {
    // The caller has already taken off a leading device prefix, so a separator found here belongs
    // to the name itself.
    if (name.find_first_of("/\\") != std::string::npos) {
      why = Quoted(name) + " is no device name of Windows: give a COM port (COM3) or " +
            kWin32DevicePrefix + "NAME";
      return false;
    }
    // The prefix goes back on whether or not the user typed it, so "com3" and "\\.\COM3" give
    // equal values.
    address = LineAddress{LineKind::kSerial, kWin32DevicePrefix + name, "", 0};
    return true;
  }
  // A path with a "/" in it is taken as it is, a relative one from the
  // working directory.
  const std::string device = name.find('/') != std::string::npos ? name : kDeviceDirectory + name;
  address = LineAddress{LineKind::kSerial, device, "", 0};
  return true;
}

bool ParsePort(const std::string& text, uint16_t& port, std::string& why) {
  unsigned value = 0;
  // Tested apart from DecimalIn, which would refuse empty text as well, so that the message does
  // not quote an empty string.
  if (text.empty()) {
    why = "no port after \":\": give a port from " + std::to_string(kMinPort) + " to " +
          std::to_string(kMaxPort);
    return false;
  }
  if (!DecimalIn(text, kMaxPortDigits, kMinPort, kMaxPort, value)) {
    why = Quoted(text) + " is not a port from " + std::to_string(kMinPort) + " to " +
          std::to_string(kMaxPort);
    return false;
  }
  port = uint16_t(value);
  return true;
}

// "scheme://..." with a scheme of any name, and "tcp:..." too: a slip of
// the pen for a network line, not a device of that name.
bool IsNetworkLike(const std::string& text) {
  const size_t schemeEnd = text.find(kSchemeEnd);
  if (schemeEnd != std::string::npos && IsSchemeName(text.substr(0, schemeEnd))) return true;
  const size_t colon = text.find(':');
  // Only a known scheme counts before a bare colon: "tcp:host" is caught, while "usb:1" remains a
  // device name.
  return colon != std::string::npos && SchemeNamed(text.substr(0, colon)) != nullptr;
}

// What follows "scheme://": HOST, HOST:PORT, [IPV6] or [IPV6]:PORT.
bool ParseNetwork(const Scheme& scheme, const std::string& rest, LineAddress& address,
                  std::string& why) {
  const std::string shape = std::string(scheme.name) + kSchemeEnd +
                            (scheme.defaultPort != 0 ? "HOST[:PORT]" : "HOST:PORT");
  const size_t authorityEnd = rest.find_first_of("/?#");
  // With no delimiter found, authorityEnd is npos and substr takes the whole rest.
  const std::string authority = rest.substr(0, authorityEnd);
  // Never quoted back: it may hold a password.
  if (authority.find('@') != std::string::npos) {
    why = "a line takes no user name or password before \"@\": give " + shape;
    return false;
  }
  if (authorityEnd != std::string::npos) {
    why = Quoted(rest.substr(authorityEnd)) + " follows the host and port: give " + shape;
    return false;
  }
  std::string host, portText;
  bool hasPort = false;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) {
      why = "the IPv6 address's \"[\" is not closed by \"]\": give " + shape;
      return false;
    }
    // For "[::1]:5020" the bracket closes at index 4, so the host is the three characters "::1",
    // `after` is ":5020" and the port text "5020".
    host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') {
      why = Quoted(after) + " follows the IPv6 address: give " + shape;
      return false;
    }
    // A colon with nothing behind it still counts as a port given, so "[::1]:" is refused by
    // ParsePort and does not fall back to the scheme's default.
    hasPort = !after.empty();
    if (hasPort) portText = after.substr(1);
    if (!NetworkHostValue(host, NetworkHostForm::kIpv6, host, why)) return false;
  } else {
    const size_t colon = authority.find(':');
    // A second colon means an unbracketed IPv6 address, in which the port could not be told from
    // the last group: "::1:502" reads either way.
    if (colon != std::string::npos && authority.find(':', colon + 1) != std::string::npos) {
      why = "an IPv6 address goes in brackets: " + std::string(scheme.name) + kSchemeEnd + "[::1]" +
            (scheme.defaultPort != 0 ? "" : ":PORT");
      return false;
    }
    host = authority.substr(0, colon);
    hasPort = colon != std::string::npos;
    if (hasPort) portText = authority.substr(colon + 1);
    if (host.empty()) {
      why = "no host after " + std::string(scheme.name) + kSchemeEnd + ": give " + shape;
      return false;
    }
    if (!NetworkHostValue(host, NetworkHostForm::kNameOrIpv4, host, why)) return false;
  }
  uint16_t port = scheme.defaultPort;
  if (hasPort) {
    // ParsePort accepts nothing below 1, so a port of 0 can only come from the table and mean that
    // the scheme has no default.
    if (!ParsePort(portText, port, why)) return false;
  } else if (port == 0) {
    why = std::string(scheme.name) + kSchemeEnd + " needs a port: give " + shape;
    return false;
  }
  address = LineAddress{scheme.kind, "", host, port};
  return true;
}

}  // namespace

bool ParseLineAddress(const std::string& text, DeviceNaming naming, LineAddress& address,
                      std::string& why) {
  if (text.empty()) {
    why = std::string("the line is empty: give ") + AnyLine();
    return false;
  }
  // Comes before the branches that quote the text, so their messages carry no control characters
  // into a terminal or log.
  if (HasControlCharacter(text)) {
    why = std::string("the line holds a control character: give ") + AnyLine();
    return false;
  }
  if (StartsWith(text, kWin32DevicePrefix)) {
    const std::string name = text.substr(sizeof(kWin32DevicePrefix) - 1);
    if (name.empty()) {
      why = std::string("no device name after ") + kWin32DevicePrefix + ": give " + AnyLine();
      return false;
    }
    if (StartsWith(name, kWin32DevicePrefix)) {
      why = std::string(kWin32DevicePrefix) + " comes twice: give " + kWin32DevicePrefix + "NAME";
      return false;
    }
    if (IsNetworkLike(name)) {
      why = std::string("a network line takes no ") + kWin32DevicePrefix + ": give " +
            kAnyNetworkLine;
      return false;
    }
    return ParseSerial(name, naming, address, why);
  }
  if (!IsNetworkLike(text)) return ParseSerial(text, naming, address, why);
  const size_t schemeEnd = text.find(kSchemeEnd);
  if (schemeEnd == std::string::npos || text.find(':') < schemeEnd) {
    why = Quoted(text.substr(0, text.find(':') + 1)) + " is not followed by \"//\": give " +
          kAnyNetworkLine;
    return false;
  }
  const std::string name = text.substr(0, schemeEnd);
  const Scheme* scheme = SchemeNamed(name);
  if (scheme == nullptr) {
    why = "no line is reached through " + Quoted(name + kSchemeEnd) + ": give " + kAnyNetworkLine;
    return false;
  }
  return ParseNetwork(*scheme, text.substr(schemeEnd + sizeof(kSchemeEnd) - 1), address, why);
}

std::vector<std::string> NetworkLineSchemes() {
  std::vector<std::string> schemes;
  for (const Scheme& scheme : kSchemes)
    schemes.push_back(std::string(scheme.name) + kSchemeEnd);
  return schemes;
}

std::string LineAddressText(const LineAddress& address) {
  const Scheme* scheme = SchemeOf(address.kind);
  if (scheme == nullptr) {
    // Dropping the prefix gives "COM3" for "\\.\COM3"; ParseSerial puts it back when the text is
    // parsed again.
    if (StartsWith(address.device, kWin32DevicePrefix))
      return address.device.substr(sizeof(kWin32DevicePrefix) - 1);
    return address.device;
  }
  return std::string(scheme->name) + kSchemeEnd + NetworkHostText(address.host) + ":" +
         std::to_string(address.port);
}
