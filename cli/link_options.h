// How a command reaches the transmitter, and the options that say it, the
// same for every command that talks to the transmitter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cmdline/option_rules.h"
#include "link/line_address.h"
#include "link/modbus_master.h"
#include "link/network_options.h"
#include "transmitter/comm_settings.h"

struct LinkOptions {
  // The line as parsed once from --port, and its name in messages: the
  // user's own text for a serial port, the URL in full (its port given)
  // for a line behind the network.
  LineAddress line;
  std::string port;
  CommSettings comm = kDefaultCommSettings;
  // --baud, --parity or --address was given.
  bool commGiven = false;
  // How long the transmitter may take to begin its answer; absent: the
  // master's own time-out for the rate.
  std::optional<uint32_t> timeoutMs;
  // How often a request lost on the line is sent again.
  uint32_t retries = 0;
  // The adapter reads back what it sends (ModbusMaster::SetEcho).
  bool echo = false;
  // How RTS is driven (ModbusMaster::SetRts).
  RtsMode rts = RtsMode::kOn;
  // How much longer than on the wire a reply may take on a line behind
  // the network (NetworkOptions::replyAllowanceMs).
  uint32_t netTimeoutMs = kDefaultReplyAllowanceMs;
};

constexpr uint32_t kMinTimeoutMs = 1;
constexpr uint32_t kMaxTimeoutMs = 60000;
constexpr uint32_t kMaxRetries = 10;
constexpr uint32_t kMinNetTimeoutMs = 1;
constexpr uint32_t kMaxNetTimeoutMs = 60000;

// --port (required), --baud, --parity, --address, --timeout, --retries,
// --echo, --rts and --net-timeout, under the heading of their help.
cmdline::Rules<LinkOptions> LinkRules();
// --port alone, described by `help`.
cmdline::Rule<LinkOptions> PortRule(std::string help);
// --port's description in the other commands' help: every kind of line.
std::string PortHelp();
// --net-timeout alone.
cmdline::Rule<LinkOptions> NetTimeoutRule();
// --echo alone.
cmdline::Rule<LinkOptions> EchoRule();
// --rts alone.
cmdline::Rule<LinkOptions> RtsRule();
// "on", "off" or "send".
const char* RtsKeyword(RtsMode mode);

// The same as rules of a command's options, whose `link` they fill.
template <typename Options>
cmdline::Rules<Options> LinkRulesOf() {
  return cmdline::Within(&Options::link, LinkRules());
}
template <typename Options>
cmdline::Rules<Options> PortRuleOf(std::string help) {
  return cmdline::Within(&Options::link, cmdline::Rules<LinkOptions>{PortRule(std::move(help))});
}
// --port, --echo, --rts and --net-timeout, for a command that chooses the
// line settings itself.
template <typename Options>
cmdline::Rules<Options> PortAndAdapterRulesOf(std::string help) {
  return cmdline::Within(
      &Options::link, cmdline::Rules<LinkOptions>{PortRule(std::move(help)), EchoRule(), RtsRule(),
                                                  NetTimeoutRule()});
}

// Whether zv3 sets the rate and parity of the line that the transmitter is
// on: a serial port's, and through an RFC 2217 server its serial port's;
// a raw server's serial port and a gateway's line are set where they are.
bool SetsLineSettings(LineKind kind);
// Where those are set by hand, for what is told: "the serial port of the
// server at tcp://HOST:PORT", "the line of the gateway at ...".
std::string LineSettingsHolder(const LinkOptions& link);

// What the rules of single options cannot tell of the link: an address
// that no unit answers (0, the broadcast), refused with why on each kind
// of line. False with `problem` as the rules would have it.
bool CheckLink(const LinkOptions& link, cmdline::Problem& problem);
