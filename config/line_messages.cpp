/*
 * Words the problems of named lines as Czech sentences built from the fields of the problem,
 * refusal or error. LineEntriesMessage lists the entries left out of the port box, one to a line,
 * through WhatIsWrong, which takes the reason for a bad address from LineRefusalMessage.
 * ConnectFailureMessage stands apart from these and serves a line that was accepted but did not
 * connect. The inner texts carry no full stop where an outer sentence goes on to add its own.
 */
#include "config/line_messages.h"

#include "link/network_host.h"

namespace {

using Kind = LineAddressRefusal::Kind;
using Problem = LineEntryProblem;

// Built without the Windows-1250 execution character set: these literals
// are UTF-8 bytes, like the names and the path.
constexpr char kEntriesHeading[] = "Některé linky ze sekce [lines] nelze použít:";
constexpr char kEntriesClosing[] = "Ostatní linky lze vybrat v seznamu Port.";
constexpr char kDevicePrefix[] = "\\\\.\\";
constexpr char kNetworkLineShapes[] =
    "tcp://HOST:PORT, rfc2217://HOST:PORT nebo modbus-tcp://HOST[:PORT]";
constexpr char kComPortExample[] = "port COM (COM3)";
constexpr uint32_t kMsPerSecond = 1000;
// The ASCII control characters are 0 to 0x1F and, apart from them, 0x7F.
constexpr uint32_t kLastControl = 0x1F, kDelete = 0x7F;

std::string Quoted(const std::string& text) { return "„" + text + "“"; }

std::string PortRange() {
  return std::to_string(kMinNetworkPort) + " až " + std::to_string(kMaxNetworkPort);
}

// "U+001B" of a control character, else the character in quotes.
std::string CharacterText(const std::string& character) {
  const auto first = static_cast<unsigned char>(character.empty() ? 0 : character[0]);
  // A text of several bytes is one UTF-8 character beyond ASCII and is quoted whole; an empty text
  // is quoted too, by the same size test.
  if (character.size() != 1 || (first > kLastControl && first != kDelete)) {
    return "znak " + Quoted(character);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The two halves of the byte pick the hex digits: 0x7F gives 7 and 15, so "U+007F".
  return std::string("řídicí znak U+00") + kHex[first >> 4] + kHex[first & 0xF];
}

// Gives one sentence with its full stop. The refusal's text comes without one, because it is also
// a message of its own, so it is added here.
std::string WhatIsWrong(const Problem& problem) {
  const std::string name = Quoted(problem.name);
  switch (problem.kind) {
    case Problem::Kind::kBadAddress:
      return "Adresa linky " + name + " není použitelná: " + LineRefusalMessage(problem.refusal) +
             ".";
    case Problem::Kind::kNotUtf8:
      return "Linka " + name + " má ve sloupci " + std::to_string(problem.column) +
             " bajt, který není znakem UTF-8. Uložte soubor jako UTF-8.";
    case Problem::Kind::kNameNotShown:
      return "Název linky " + name + " obsahuje " + CharacterText(problem.character) +
             ", který seznam portů nezobrazí.";
    case Problem::Kind::kNameTooLong:
      return "Název linky " + name + " je delší než " + std::to_string(kMaxLineNameLength) +
             " znaků.";
    case Problem::Kind::kRepeatedName:
      return "Linka " + name + " je uvedena podruhé (poprvé na řádku " +
             std::to_string(problem.firstLine) + "); platí ta první.";
  }
  return "";
}

// Whole seconds are shown as seconds and the rest stays in milliseconds, so nothing is rounded:
// 3000 gives "3 s", 2500 gives "2500 ms".
std::string Duration(uint32_t ms) {
  if (ms % kMsPerSecond == 0) return std::to_string(ms / kMsPerSecond) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace

// Returns a clause without a full stop, for the caller to set into a sentence. The scheme's texts
// are prepared for every kind, but only the kinds about the parts of a network address use them.
std::string LineRefusalMessage(const LineAddressRefusal& refusal) {
  const std::string part = Quoted(refusal.part);
  // The name may be null, and a std::string must not be built from a null pointer.
  const char* schemeName = LineSchemeName(refusal.scheme);
  const std::string scheme = std::string(schemeName != nullptr ? schemeName : "") + "://";
  const std::string give = "; zadejte " + LineSchemeShape(refusal.scheme);
  switch (refusal.kind) {
    case Kind::kEmpty:
      return std::string("adresa chybí; zadejte ") + kComPortExample + " nebo " +
             kNetworkLineShapes;
    case Kind::kControlCharacter: return "adresa obsahuje řídicí znak";
    case Kind::kNoDeviceName: return std::string("za ") + kDevicePrefix + " chybí název zařízení";
    case Kind::kDevicePrefixTwice:
      return std::string(kDevicePrefix) + " je uvedeno dvakrát; zadejte " + kDevicePrefix + "NÁZEV";
    case Kind::kDevicePrefixNetwork:
      return std::string("síťová linka se nezadává s ") + kDevicePrefix + "; zadejte " +
             kNetworkLineShapes;
    case Kind::kSpaceAtEnd: return part + " začíná nebo končí mezerou";
    case Kind::kComNumber:
      return part + " není port COM; porty COM jsou COM" + std::to_string(kMinComNumber) +
             " až COM" + std::to_string(kMaxComNumber);
    case Kind::kNotWin32Device:
      return part + " není název zařízení ve Windows; zadejte " + kComPortExample + " nebo " +
             kDevicePrefix + "NÁZEV";
    case Kind::kNoSlashes: return "za " + part + " chybí „//“; zadejte " + kNetworkLineShapes;
    case Kind::kUnknownScheme:
      return part + " není žádný známý druh linky; zadejte " + kNetworkLineShapes;
    case Kind::kUserInfo: return "linka nemá jméno ani heslo před „@“" + give;
    case Kind::kAfterPort: return "za hostitelem a portem následuje " + part + give;
    case Kind::kUnclosedBracket: return "„[“ adresy IPv6 nemá svou „]“" + give;
    case Kind::kAfterIpv6: return "za adresou IPv6 následuje " + part + give;
    case Kind::kBareIpv6:
      // A default port of 0 means that the scheme has none, so the example must then show a port:
      // "[::1]:PORT" instead of "[::1]".
      return "adresa IPv6 patří do hranatých závorek: " + scheme + "[::1]" +
             (LineSchemeDefaultPort(refusal.scheme) != 0 ? "" : ":PORT");
    case Kind::kNoHost: return "za " + scheme + " chybí hostitel" + give;
    case Kind::kNoPort: return scheme + " potřebuje port" + give;
    case Kind::kEmptyPort: return "za „:“ chybí port; zadejte port " + PortRange();
    case Kind::kBadPort: return part + " není port " + PortRange();
    case Kind::kBadIpv6: return part + " není adresa IPv6";
    case Kind::kBadZone:
      return part + " není zóna adresy IPv6; za „%“ zadejte název nebo číslo rozhraní";
    case Kind::kBadIpv4: return part + " není adresa IPv4; zadejte čtyři čísla 0 až 255 (10.0.0.7)";
    case Kind::kBadHostName:
      return part + " není název hostitele; zadejte písmena, číslice, „-“ a „_“ mezi tečkami, " +
             "nebo adresu IPv4";
  }
  // A kind without a case above gives an empty text.
  return "";
}

// The path's newline and the one before the first "Řádek" make a blank line between them; further
// problems follow directly below each other. An empty list still gives the heading and the
// closing.
std::string LineEntriesMessage(const std::string& path, const std::vector<Problem>& problems) {
  std::string message = std::string(kEntriesHeading) + "\n" + path + "\n";
  for (const Problem& problem : problems)
    message += "\nŘádek " + std::to_string(problem.line) + ": " + WhatIsWrong(problem);
  return message + "\n\n" + kEntriesClosing;
}

// The reason is chosen by the error's kind and then set into one sentence with the line's name and
// address. `connectTimeoutMs` is only quoted here, so it has to be the limit the attempt really
// ran with.
std::string ConnectFailureMessage(const std::string& name, const LineAddress& address,
                                  const PortError& error, uint32_t connectTimeoutMs,
                                  const std::string& systemText) {
  const std::string host = NetworkHostText(address.host);
  std::string why;
  switch (error.kind) {
    case PortError::kRefused:
      why = "hostitel " + host + " odmítl spojení na port " + std::to_string(address.port) +
            " (neběží tam server linky?)";
      break;
    case PortError::kUnreachable: why = "síť nemá cestu k hostiteli " + host; break;
    case PortError::kTimedOut:
      why = "hostitel " + host + " nepřijal spojení do " + Duration(connectTimeoutMs);
      break;
    case PortError::kNameNotFound: why = "název hostitele " + host + " není znám"; break;
    case PortError::kGone: why = "hostitel " + host + " spojení ukončil"; break;
    default:
      // The kinds without a wording of their own show the system's text, if there is one, and
      // always the code, so the message tells something even when `systemText` is empty.
      why = "hostitel " + host + ": " + (systemText.empty() ? "" : systemText + " ") + "(chyba " +
            std::to_string(error.code) + ")";
      break;
  }
  return "Linku " + Quoted(name) + " (" + LineAddressText(address) + ") nelze připojit: " + why +
         ".";
}
