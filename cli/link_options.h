// How a command reaches the transmitter, and the options that say it, the
// same for every command that talks to the transmitter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cmdline/option_rules.h"
#include "link/modbus_master.h"
#include "transmitter/comm_settings.h"

struct LinkOptions {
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
};

constexpr uint32_t kMinTimeoutMs = 1;
constexpr uint32_t kMaxTimeoutMs = 60000;
constexpr uint32_t kMaxRetries = 10;

// --port (required), --baud, --parity, --address, --timeout, --retries,
// --echo and --rts, under the heading of their help.
cmdline::Rules<LinkOptions> LinkRules();
// --port alone, described by `help`.
cmdline::Rule<LinkOptions> PortRule(std::string help);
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
// --port, --echo and --rts, for a command that chooses the line settings
// itself.
template <typename Options>
cmdline::Rules<Options> PortAndAdapterRulesOf(std::string help) {
  return cmdline::Within(&Options::link, cmdline::Rules<LinkOptions>{PortRule(std::move(help)),
                                                                     EchoRule(), RtsRule()});
}
