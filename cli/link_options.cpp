/*
 * Defines the options that say how the transmitter is reached. Each rule joins an option's name
 * and help to a reader that checks its text and stores the value in LinkOptions, and LinkRules
 * puts them together for the commands. CheckLink comes after parsing, since its message depends on
 * the address and the kind of line together, and options may come in any order. The remaining
 * functions answer questions about a line by its kind.
 */
#include "cli/link_options.h"

#include "cmdline/number_value.h"
#include "cmdline/option_values.h"
#include "cmdline/transmitter_values.h"
#include "link/modbus_master.h"
#include "transmitter/comm_names.h"

namespace {

constexpr char kLinkGroup[] = "LINK";
constexpr char kAddressOption[] = "address";

using Rule = cmdline::Rule<LinkOptions>;

// A rule for one of the communication settings, which live in `comm`.
template <typename Value>
Rule CommRule(const char* name, const char* valueName, Value CommSettings::*field,
              cmdline::Reader<Value> read, std::string help) {
  // The member pointer and the reader are captured by value because the rule outlives this call.
  return {name, valueName, std::move(help),
          [field, read](const std::string& text, LinkOptions& link, std::string& why) {
            // Records that the option was given, whatever its value: --baud with the default rate
            // sets it too, which a comparison with the defaults could not tell.
            link.commGiven = true;
            return read(text, link.comm.*field, why);
          }};
}

struct RtsName {
  RtsMode mode;
  const char* keyword;
};
// This one table serves parsing, the list of keywords in help and errors, and the way back from a
// mode to its keyword.
constexpr RtsName kRtsNames[] = {{RtsMode::kOn, "on"},
                                 {RtsMode::kOff, "off"},
                                 {RtsMode::kSend, "send"},
                                 {RtsMode::kToggle, "toggle"}};

// "on, off, send or toggle".
std::string RtsKeywords() {
  std::string text;
  const size_t count = sizeof kRtsNames / sizeof kRtsNames[0];
  for (size_t i = 0; i < count; ++i) {
    // With four names, the second and third are preceded by a comma and the last by " or ".
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += kRtsNames[i].keyword;
  }
  return text;
}

// The keyword must match exactly, case included. On a mismatch `mode` keeps its value and `why`
// lists the accepted words.
bool RtsValue(const std::string& text, RtsMode& mode, std::string& why) {
  for (const RtsName& name : kRtsNames) {
    if (text == name.keyword) {
      mode = name.mode;
      return true;
    }
  }
  why = Quoted(text) + " is not an RTS mode (" + RtsKeywords() + ")";
  return false;
}

}  // namespace

const char* RtsKeyword(RtsMode mode) {
  for (const RtsName& name : kRtsNames) {
    if (name.mode == mode) return name.keyword;
  }
  // Reached only for a mode that has no row in kRtsNames.
  return "";
}

Rule PortRule(std::string help) {
  Rule rule = {"port", "P", std::move(help),
               [](const std::string& text, LinkOptions& link, std::string& why) {
                 // The line has to be parsed first, as its kind decides how the port is written: a
                 // network line gets the text made from its parsed address, a serial port stays as
                 // the user typed it. On failure `port` is left alone.
                 if (!LineValue(text, link.line, why)) return false;
                 link.port = IsNetworkLine(link.line.kind) ? LineAddressText(link.line) : text;
                 return true;
               }};
  // LinkRules goes by this flag when it decides which options the usage line spells out.
  rule.required = true;
  return rule;
}

std::string PortHelp() {
  return "the line: a serial port (COM5 on Windows; on Linux a\n"
         "device name such as ttyUSB0, of /dev, or a path such as\n"
         "/dev/ttyUSB0 or the link of a terminal), or a server on\n"
         "the network: tcp://HOST:PORT (a serial device server,\n"
         "raw), rfc2217://HOST:PORT (one that takes the rate and\n"
         "parity by telnet) or modbus-tcp://HOST[:PORT] (a Modbus\n"
         "TCP gateway, port " +
         std::to_string(kModbusTcpPort) +
         " unless given; --address is the\n"
         "unit id); an IPv6 host in brackets: tcp://[::1]:4001";
}

Rule NetTimeoutRule() {
  // The reader's limits and the range in the help use the same constants, so they change together.
  return cmdline::Valued("net-timeout", "MS", &LinkOptions::netTimeoutMs,
                         WholeIn<uint32_t, kMinNetTimeoutMs, kMaxNetTimeoutMs>,
                         "on a line behind the network: how much longer than on\n"
                         "the wire a reply may take (the network's and the\n"
                         "server's time), " +
                             RangeText(kMinNetTimeoutMs, kMaxNetTimeoutMs) + " ms (default " +
                             std::to_string(kDefaultReplyAllowanceMs) +
                             "); taken with a\n"
                             "serial port too, where it changes nothing");
}

bool SetsLineSettings(LineKind kind) {
  // With no default case, a compiler that checks enum switches can point out a new kind; until it
  // is listed, it counts as a line whose settings are not set from here.
  switch (kind) {
    case LineKind::kSerial:
    case LineKind::kRfc2217: return true;
    case LineKind::kRtuOverTcp:
    case LineKind::kModbusTcp: break;
  }
  return false;
}

std::string LineSettingsHolder(const LinkOptions& link) {
  // Every kind but Modbus TCP gets the server wording below, so the caller should ask only about a
  // line behind the network.
  if (link.line.kind == LineKind::kModbusTcp) return "the line of the gateway at " + link.port;
  return "the serial port of the server at " + link.port;
}

bool CheckLink(const LinkOptions& link, cmdline::Problem& problem) {
  // The address option's reader lets the broadcast address through, so a command that needs an
  // answer from one device has to refuse it here.
  if (link.comm.address != kBroadcastAddress) return true;
  const std::string zero = std::to_string(kBroadcastAddress);
  // The reason starts empty and each branch below fills it in.
  problem = {cmdline::Problem::kBadValue, kAddressOption, zero, ""};
  if (link.line.kind == LineKind::kModbusTcp) {
    problem.why = Quoted(zero) + " is no unit: to a Modbus TCP gateway, unit " + zero +
                  " is a broadcast to no one in particular; give a unit id from " +
                  std::to_string(kMinSlaveAddress) + " to " + std::to_string(kMaxSlaveAddress);
  } else {
    uint8_t ignored = 0;
    // Called only for its refusal message, so that the wording matches the reader's own; the
    // parsed number is dropped.
    AddressValue(zero, ignored, problem.why);
  }
  return false;
}

cmdline::Rule<LinkOptions> EchoRule() {
  return cmdline::Switch("echo", &LinkOptions::echo,
                         "the adapter reads back what it sends (a two-wire RS-485\n"
                         "adapter whose receiver stays on): each request's echo\n"
                         "is read and checked before the reply");
}

cmdline::Rule<LinkOptions> RtsRule() {
  // The default named in the help is read from a fresh LinkOptions, so it follows the struct's
  // initial value.
  return cmdline::Valued("rts", "MODE", &LinkOptions::rts, RtsValue,
                         std::string("RTS while the port is open: on, off, send (raised\n"
                                     "only while a request is sent, for a converter that\n"
                                     "switches direction by RTS), or toggle (the same, left\n"
                                     "to the driver, for one known to do it well)\n"
                                     "(default ") +
                             RtsKeyword(LinkOptions().rts) +
                             "); DTR is on, as port-powered converters need");
}

cmdline::Rules<LinkOptions> LinkRules() {
  // The settings hold an index, not a rate. The rate found here also gives the default timeout
  // quoted in the help, so a new default setting changes both.
  const uint32_t defaultRate = BaudRateTable[kDefaultCommSettings.baudIndex];
  const LineTimeouts defaults = ModbusMaster::TimeoutsFor(defaultRate);
  cmdline::Rules<LinkOptions> rules = {
      PortRule(PortHelp()),
      CommRule("baud", "B", &CommSettings::baudIndex, BaudIndexValue,
               RatesText() + "\n(default " + std::to_string(defaultRate) + ")"),
      CommRule("parity", "P", &CommSettings::parityIndex, ParityIndexValue,
               std::string("none, odd, even or mark, or n, o, e or m (default ") +
                   ParityKeyword(kDefaultCommSettings.parityIndex) + ")"),
      CommRule(kAddressOption, "A", &CommSettings::address, AddressOrBroadcastValue,
               "slave address " + RangeText(kMinSlaveAddress, kMaxSlaveAddress) + " (default " +
                   std::to_string(kDefaultCommSettings.address) + ")"),
      cmdline::Valued("timeout", "MS", &LinkOptions::timeoutMs,
                      WholeIn<uint32_t, kMinTimeoutMs, kMaxTimeoutMs>,
                      "how long the transmitter may take to begin its answer,\n" +
                          RangeText(kMinTimeoutMs, kMaxTimeoutMs) +
                          " ms (default: " + std::to_string(modbus::kAnswerSlackBits) +
                          " bit times and " + std::to_string(modbus::kAnswerDelayMs) + " ms, " +
                          std::to_string(defaults.readConstantMs) + " ms at\n" +
                          std::to_string(defaultRate) + " bit/s)"),
      cmdline::Valued("retries", "N", &LinkOptions::retries, WholeIn<uint32_t, 0, kMaxRetries>,
                      "send a request lost on the line (no answer, a short or\n"
                      "garbled reply) again, up to N times, " +
                          RangeText(0, kMaxRetries) +
                          " (default 0);\n"
                          "each retry is told on standard error. A refusal\n"
                          "(an exception) and the restart are never sent again."),
      EchoRule(),
      RtsRule(),
      NetTimeoutRule(),
  };
  // The heading hangs on the first rule and is printed ahead of the whole group, so the port rule
  // has to stay at the front.
  rules.front().heading = "How the transmitter is reached (the window tool's defaults):\n";
  // The usage line names the port and stands for the rest as a group.
  for (cmdline::RuleBase& rule : rules) {
    // Options that are not required share the LINK group in the usage line, leaving --port as the
    // one shown by name. The loop takes references, so the change lands in `rules` itself.
    if (!rule.required) rule.usage = {cmdline::UsageGroup::kNamed, kLinkGroup};
  }
  return rules;
}
