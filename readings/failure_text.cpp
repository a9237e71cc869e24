/*
 * Turns the error kinds of a port and of a request into short phrases for the user. A switch picks
 * the phrase for each kind; what falls out of it is worded from a system error code for a port, or
 * from a Modbus exception code for a request. The platform block at the top supplies the hints and
 * constants, so that the functions after it need no conditional code. No state is kept between
 * calls.
 */
#include "readings/failure_text.h"

#include "link/comm_types.h"
#include "link/modbus_protocol.h"

namespace {

#ifdef _WIN32
constexpr char kAccessHint[] = "";
// A port name is the port's own: nothing to add where it is not there.
constexpr bool kBareNamesInDev = false;
// Windows refuses a port whose adapter was pulled out while a program had
// it open as it refuses one in use, until it is plugged in again.
constexpr int kHeldCode = ERROR_ACCESS_DENIED;
constexpr char kHeldHint[] =
    ", or held by the driver after the adapter was pulled out: plug it in again";
#else
// Serial devices belong to the group dialout.
constexpr char kAccessHint[] = " (is the user in the dialout group?)";
// A bare port name is a device of /dev, as the serial backend opens it.
constexpr bool kBareNamesInDev = true;
constexpr int kHeldCode = -1;
constexpr char kHeldHint[] = "";
#endif

// Shared by PortErrorText and RequestFailureText, so that both tell this failure in the same
// words; the first adds the system's reason after it.
constexpr char kSettingsRefused[] = "the port refused the line settings";
constexpr char kLineBusyText[] =
    "the line is never silent (another master, or a unit that talks on its own?)";

// One name may cover several CE_* bits: either bit of a mask is enough to print it, and both
// together still print it once.
struct LineErrorName {
  uint32_t flags;
  const char* name;
};
constexpr LineErrorName kLineErrorNames[] = {
    {CE_RXPARITY, "parity"},
    {CE_FRAME, "framing"},
    {CE_OVERRUN | CE_RXOVER, "overrun"},
    {CE_BREAK, "break"},
};

// What a Modbus TCP gateway means by the exceptions of its own.
struct GatewayException {
  uint8_t code;
  const char* text;
};
constexpr GatewayException kGatewayExceptions[] = {
    {modbus::kGatewayPathUnavailable, "the gateway has no path to that unit"},
    {modbus::kGatewayTargetFailed, "the unit behind the gateway did not answer"},
};

// Null means that the code is not in the table; RequestFailureText then words it as an ordinary
// exception.
const char* GatewayExceptionText(uint8_t code) {
  for (const GatewayException& exception : kGatewayExceptions)
    if (exception.code == code) return exception.text;
  return nullptr;
}

// "parity/framing", from the CE_* flags.
std::string LineErrorsText(uint32_t flags) {
  // The names come in the table's order, whatever the values of the bits: CE_BREAK with CE_FRAME
  // gives "framing/break". Flags outside the table are passed over, so the text stays empty when
  // none is known.
  std::string text;
  for (const LineErrorName& error : kLineErrorNames) {
    if ((flags & error.flags) == 0) continue;
    if (!text.empty()) text += '/';
    text += error.name;
  }
  return text;
}

// "COM5", as a Windows user names a port.
bool IsWindowsPortName(const std::string& name) {
  // Four characters at least, because "COM" alone has nothing after the prefix for the digit
  // search to object to and would pass. The prefix is taken in one case throughout: "Com5" does
  // not match.
  if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "com") != 0))
    return false;
  return name.find_first_not_of("0123456789", 3) == std::string::npos;
}

}  // namespace

std::string NotFoundHint(const std::string& port) {
  // A slash anywhere means that the user gave a path, which is not looked up under /dev, so there
  // is nothing to explain.
  if (!kBareNamesInDev || port.find('/') != std::string::npos) return "";
  return " /dev/" + port +
         ": a bare name means a device in /dev; give a path with a slash for another place" +
         (IsWindowsPortName(port) ? "; on Linux a serial port is a device such as ttyUSB0" : "");
}

bool IsSetUpError(const PortError& error) {
  return error.kind == PortError::kSettingsRefused || error.kind == PortError::kNoRtsToggle;
}

std::string PortErrorText(const PortError& error) {
  switch (error.kind) {
    case PortError::kNone: return "not a port name";
    case PortError::kNotFound: return "no such port";
    case PortError::kAccessDenied: return std::string("permission denied") + kAccessHint;
    case PortError::kInUse:
      // The kind alone does not tell a port in use from one whose adapter was pulled out; the hint
      // is added only when the system's code is the one that can mean both.
      return std::string("in use by another program") + (error.code == kHeldCode ? kHeldHint : "");
    case PortError::kNotSerial: return "not a serial port";
    case PortError::kGone: return "the device has gone";
    case PortError::kSettingsRefused:
      return std::string(kSettingsRefused) + ": " + SystemErrorText(error.code);
    case PortError::kNoRtsToggle:
      return "the port cannot raise RTS only while sending (it has no RS-485 mode: " +
             SystemErrorText(error.code) + "); use --rts send, on or off";
    case PortError::kRefused: return "the connection was refused";
    case PortError::kUnreachable: return "the network has no route to the host";
    case PortError::kTimedOut: return "no connection within the connect time-out";
    case PortError::kNameNotFound: return "the host name is not known";
    // Leaves the switch for the system's own message, as a value outside the enumeration would.
    case PortError::kOther: break;
  }
  return SystemErrorText(error.code);
}

std::string RequestFailureText(const RequestFailure& failure) {
  return RequestFailureText(failure, LineKind::kSerial);
}

std::string RequestFailureText(const RequestFailure& failure, LineKind kind) {
  switch (failure.kind) {
    case RequestFailure::kNone: return "no failure";
    case RequestFailure::kRefused: return "a request too long for a frame";
    case RequestFailure::kPortClosed: return "the port is not open";
    case RequestFailure::kPortGone:
      return IsNetworkLine(kind) ? "the connection has dropped"
                                 : "the device has gone (unplugged?)";
    case RequestFailure::kNotSetUp: return kSettingsRefused;
    case RequestFailure::kLineError: return "a line error: " + LineErrorsText(failure.lineErrors);
    case RequestFailure::kNotSent: return "the request could not be sent in time";
    case RequestFailure::kLineBusy: return kLineBusyText;
    case RequestFailure::kNoAnswer: return "no answer";
    case RequestFailure::kShortReply:
      return "the reply broke off after " + std::to_string(failure.received) +
             (failure.received == 1 ? " byte" : " bytes");
    case RequestFailure::kCrcError: return "CRC error: noise on the line, or another parity?";
    case RequestFailure::kEchoDiffers:
      return "the adapter's echo differs from the request (noise, or a collision on the bus)";
    case RequestFailure::kNoEcho:
      return "no echo of the request from the adapter: is --echo right?";
    case RequestFailure::kUnexpectedEcho: return "the adapter echoes what it sends: use --echo";
    case RequestFailure::kStray:
      return "a reply that is not this request's (address " + std::to_string(failure.replyAddress) +
             ", function " + std::to_string(failure.replyFunction) + ")";
    // An exception is worded after the switch, since its text depends on the code: the gateway's
    // table is asked first, then the general names.
    case RequestFailure::kException: break;
  }
  // Tried before the general names, so that a gateway's exception is told as a fault on the way to
  // the unit, without the register that the text further down ends with.
  if (const char* gateway = GatewayExceptionText(failure.exceptionCode))
    return std::string(gateway) + " (exception " + std::to_string(failure.exceptionCode) + ")";
  // When there is no name the parentheses are left out, and the text goes from the number straight
  // on to "at register".
  const char* name = modbus::ExceptionName(failure.exceptionCode);
  return "exception " + std::to_string(failure.exceptionCode) +
         (name ? std::string(" (") + name + ")" : "") + " at register " +
         std::to_string(failure.reg);
}
