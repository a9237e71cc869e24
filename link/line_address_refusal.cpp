/*
 * Words a LineAddressRefusal as one English sentence: what is wrong with the text and, for most
 * kinds, what to give in its place. LineAddressRefusalText switches on the refusal's kind, quotes
 * `part` where the kind has one to show, and draws on the scheme for hints about a network line's
 * shape. It only reads the refusal and keeps no state.
 */
#include "link/line_address_refusal.h"

namespace {

using Kind = LineAddressRefusal::Kind;

constexpr char kDevicePrefix[] = "\\\\.\\";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string AnyLine() { return std::string(kAnySerialLine) + ", " + kAnyNetworkLine; }

std::string PortRange() {
  return std::to_string(kMinNetworkPort) + " to " + std::to_string(kMaxNetworkPort);
}

}  // namespace

std::string LineAddressRefusalText(const LineAddressRefusal& refusal) {
  const std::string& part = refusal.part;
  // A serial port has no scheme name, and a std::string must not be built from null. `scheme` is
  // kSerial by default, so refusals that never reached a network scheme come through here as well.
  const std::string scheme = LineSchemeName(refusal.scheme) ? LineSchemeName(refusal.scheme) : "";
  // Built before the switch for every kind, used only by those about a network line's user info,
  // host or port. It brings its own ": give ", so those cases add no punctuation.
  const std::string give = ": give " + LineSchemeShape(refusal.scheme);
  // There is no default case, so a compiler that checks enum switches can point out a kind added
  // without its words.
  switch (refusal.kind) {
    case Kind::kEmpty: return "the line is empty: give " + AnyLine();
    case Kind::kControlCharacter: return "the line holds a control character: give " + AnyLine();
    case Kind::kNoDeviceName:
      return std::string("no device name after ") + kDevicePrefix + ": give " + AnyLine();
    case Kind::kDevicePrefixTwice:
      return std::string(kDevicePrefix) + " comes twice: give " + kDevicePrefix + "NAME";
    case Kind::kDevicePrefixNetwork:
      return std::string("a network line takes no ") + kDevicePrefix + ": give " + kAnyNetworkLine;
    case Kind::kSpaceAtEnd: return Quoted(part) + " begins or ends with a space";
    case Kind::kComNumber:
      return Quoted(part) + " is no COM port: COM ports run from COM" +
             std::to_string(kMinComNumber) + " to COM" + std::to_string(kMaxComNumber);
    case Kind::kNotWin32Device:
      return Quoted(part) + " is no device name of Windows: give a COM port (COM3) or " +
             kDevicePrefix + "NAME";
    case Kind::kNoSlashes:
      return Quoted(part) + " is not followed by \"//\": give " + kAnyNetworkLine;
    case Kind::kUnknownScheme:
      return "no line is reached through " + Quoted(part) + ": give " + kAnyNetworkLine;
    // Leaves `part` out on purpose: what stands before "@" may be a password, and this text can
    // end up on a screen or in a log.
    case Kind::kUserInfo: return "a line takes no user name or password before \"@\"" + give;
    case Kind::kAfterPort: return Quoted(part) + " follows the host and port" + give;
    case Kind::kUnclosedBracket: return "the IPv6 address's \"[\" is not closed by \"]\"" + give;
    case Kind::kAfterIpv6: return Quoted(part) + " follows the IPv6 address" + give;
    case Kind::kBareIpv6:
      return "an IPv6 address goes in brackets: " + scheme + "://[::1]" +
             (LineSchemeDefaultPort(refusal.scheme) != 0 ? "" : ":PORT");
    case Kind::kNoHost: return "no host after " + scheme + "://" + give;
    case Kind::kNoPort: return scheme + ":// needs a port" + give;
    case Kind::kEmptyPort: return "no port after \":\": give a port from " + PortRange();
    case Kind::kBadPort: return Quoted(part) + " is not a port from " + PortRange();
    case Kind::kBadIpv6: return Quoted(part) + " is not an IPv6 address in brackets";
    case Kind::kBadZone:
      return Quoted(part) +
             " is no zone of an IPv6 address: give an interface's name or number after \"%\"";
    case Kind::kBadIpv4:
      return Quoted(part) + " is not an IPv4 address: give four numbers from 0 to 255 (10.0.0.7)";
    case Kind::kBadHostName:
      return Quoted(part) +
             " is no host name: give letters, digits, \"-\" and \"_\" between dots, or an IPv4 "
             "address";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "";
}
