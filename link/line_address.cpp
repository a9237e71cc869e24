#include "link/line_address.h"

#include "link/line_address_refusal.h"
#include "link/network_host.h"

namespace {

using Refusal = LineAddressRefusal;
using Kind = LineAddressRefusal::Kind;

constexpr char kSchemeEnd[] = "://";
constexpr char kWin32DevicePrefix[] = "\\\\.\\";
constexpr char kDeviceDirectory[] = "/dev/";
constexpr char kComName[] = "COM";
constexpr size_t kMaxComDigits = 3;
constexpr size_t kMaxPortDigits = 5;
constexpr char kDelete = '\x7f';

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

const Scheme* SchemeNamed(const std::string& name) {
  for (const Scheme& scheme : kSchemes)
    if (AsciiLowerCase(name) == scheme.name) return &scheme;
  return nullptr;
}

const Scheme* SchemeOf(LineKind kind) {
  for (const Scheme& scheme : kSchemes)
    if (scheme.kind == kind) return &scheme;
  return nullptr;
}

bool Refuse(Refusal& refusal, Kind kind, const std::string& part = "",
            LineKind scheme = LineKind::kSerial) {
  refusal = Refusal{kind, part, scheme};
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllDigits(const std::string& text) {
  for (char c : text)
    if (!IsDigit(c)) return false;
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
  return text.compare(0, start.size(), start) == 0;
}

// Decimal digits alone, within [min, max], with no leading zero.
bool DecimalIn(const std::string& text, size_t maxDigits, unsigned min, unsigned max,
               unsigned& value) {
  if (!AllDigits(text) || text.size() > maxDigits || (text.size() > 1 && text[0] == '0'))
    return false;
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
bool ParseSerial(std::string name, DeviceNaming naming, LineAddress& address, Refusal& refusal) {
  if (name.front() == ' ' || name.back() == ' ') return Refuse(refusal, Kind::kSpaceAtEnd, name);
  if (IsComName(name)) {
    unsigned number = 0;
    if (!DecimalIn(name.substr(sizeof(kComName) - 1), kMaxComDigits, kMinComNumber, kMaxComNumber,
                   number)) {
      return Refuse(refusal, Kind::kComNumber, name);
    }
    // Win32 names devices in any case; one value for each port.
    if (naming == DeviceNaming::kWin32) name = kComName + std::to_string(number);
  }
  if (naming == DeviceNaming::kWin32) {
    if (name.find_first_of("/\\") != std::string::npos)
      return Refuse(refusal, Kind::kNotWin32Device, name);
    address = LineAddress{LineKind::kSerial, kWin32DevicePrefix + name, "", 0};
    return true;
  }
  // A path with a "/" in it is taken as it is, a relative one from the
  // working directory.
  const std::string device = name.find('/') != std::string::npos ? name : kDeviceDirectory + name;
  address = LineAddress{LineKind::kSerial, device, "", 0};
  return true;
}

bool ParsePort(const std::string& text, LineKind scheme, uint16_t& port, Refusal& refusal) {
  unsigned value = 0;
  if (text.empty()) return Refuse(refusal, Kind::kEmptyPort, "", scheme);
  if (!DecimalIn(text, kMaxPortDigits, kMinNetworkPort, kMaxNetworkPort, value))
    return Refuse(refusal, Kind::kBadPort, text, scheme);
  port = uint16_t(value);
  return true;
}

// "scheme://..." with a scheme of any name, and "tcp:..." too: a slip of
// the pen for a network line, not a device of that name.
bool IsNetworkLike(const std::string& text) {
  const size_t schemeEnd = text.find(kSchemeEnd);
  if (schemeEnd != std::string::npos && IsSchemeName(text.substr(0, schemeEnd))) return true;
  const size_t colon = text.find(':');
  return colon != std::string::npos && SchemeNamed(text.substr(0, colon)) != nullptr;
}

// What follows "scheme://": HOST, HOST:PORT, [IPV6] or [IPV6]:PORT.
bool ParseNetwork(const Scheme& scheme, const std::string& rest, LineAddress& address,
                  Refusal& refusal) {
  const LineKind kind = scheme.kind;
  const size_t authorityEnd = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, authorityEnd);
  // Never quoted back: it may hold a password.
  if (authority.find('@') != std::string::npos) return Refuse(refusal, Kind::kUserInfo, "", kind);
  if (authorityEnd != std::string::npos)
    return Refuse(refusal, Kind::kAfterPort, rest.substr(authorityEnd), kind);
  std::string host, portText;
  bool hasPort = false;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return Refuse(refusal, Kind::kUnclosedBracket, "", kind);
    host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return Refuse(refusal, Kind::kAfterIpv6, after, kind);
    hasPort = !after.empty();
    if (hasPort) portText = after.substr(1);
    if (!NetworkHostValue(host, NetworkHostForm::kIpv6, host, refusal)) {
      refusal.scheme = kind;
      return false;
    }
  } else {
    const size_t colon = authority.find(':');
    if (colon != std::string::npos && authority.find(':', colon + 1) != std::string::npos)
      return Refuse(refusal, Kind::kBareIpv6, "", kind);
    host = authority.substr(0, colon);
    hasPort = colon != std::string::npos;
    if (hasPort) portText = authority.substr(colon + 1);
    if (host.empty()) return Refuse(refusal, Kind::kNoHost, "", kind);
    if (!NetworkHostValue(host, NetworkHostForm::kNameOrIpv4, host, refusal)) {
      refusal.scheme = kind;
      return false;
    }
  }
  uint16_t port = scheme.defaultPort;
  if (hasPort) {
    if (!ParsePort(portText, kind, port, refusal)) return false;
  } else if (port == 0) {
    return Refuse(refusal, Kind::kNoPort, "", kind);
  }
  address = LineAddress{kind, "", host, port};
  return true;
}

}  // namespace

bool ParseLineAddress(const std::string& text, DeviceNaming naming, LineAddress& address,
                      Refusal& refusal) {
  if (text.empty()) return Refuse(refusal, Kind::kEmpty);
  if (HasControlCharacter(text)) return Refuse(refusal, Kind::kControlCharacter);
  if (StartsWith(text, kWin32DevicePrefix)) {
    const std::string name = text.substr(sizeof(kWin32DevicePrefix) - 1);
    if (name.empty()) return Refuse(refusal, Kind::kNoDeviceName);
    if (StartsWith(name, kWin32DevicePrefix)) return Refuse(refusal, Kind::kDevicePrefixTwice);
    if (IsNetworkLike(name)) return Refuse(refusal, Kind::kDevicePrefixNetwork);
    return ParseSerial(name, naming, address, refusal);
  }
  if (!IsNetworkLike(text)) return ParseSerial(text, naming, address, refusal);
  const size_t schemeEnd = text.find(kSchemeEnd);
  if (schemeEnd == std::string::npos || text.find(':') < schemeEnd)
    return Refuse(refusal, Kind::kNoSlashes, text.substr(0, text.find(':') + 1));
  const std::string name = text.substr(0, schemeEnd);
  const Scheme* scheme = SchemeNamed(name);
  if (scheme == nullptr) return Refuse(refusal, Kind::kUnknownScheme, name + kSchemeEnd);
  return ParseNetwork(*scheme, text.substr(schemeEnd + sizeof(kSchemeEnd) - 1), address, refusal);
}

bool ParseLineAddress(const std::string& text, DeviceNaming naming, LineAddress& address,
                      std::string& why) {
  Refusal refusal;
  if (ParseLineAddress(text, naming, address, refusal)) return true;
  why = LineAddressRefusalText(refusal);
  return false;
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
    if (StartsWith(address.device, kWin32DevicePrefix))
      return address.device.substr(sizeof(kWin32DevicePrefix) - 1);
    return address.device;
  }
  return std::string(scheme->name) + kSchemeEnd + NetworkHostText(address.host) + ":" +
         std::to_string(address.port);
}

const char* LineSchemeName(LineKind kind) {
  const Scheme* scheme = SchemeOf(kind);
  return scheme != nullptr ? scheme->name : nullptr;
}

uint16_t LineSchemeDefaultPort(LineKind kind) {
  const Scheme* scheme = SchemeOf(kind);
  return scheme != nullptr ? scheme->defaultPort : 0;
}

std::string LineSchemeShape(LineKind kind) {
  const Scheme* scheme = SchemeOf(kind);
  if (scheme == nullptr) return "";
  return std::string(scheme->name) + kSchemeEnd +
         (scheme->defaultPort != 0 ? "HOST[:PORT]" : "HOST:PORT");
}
