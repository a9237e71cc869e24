// The fixture of the tests of zv3's commands against the simulated
// transmitter on a pseudo-terminal: what each command prints, what it sends
// (from the simulator's request log) and how it fails. Natively only.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cli/tests/zv3_process.h"
#include "sim/tests/sim_process.h"

constexpr int kLineWaitMs = 10000;
// A log line that is waited for comes within this many others.
constexpr int kMaxLinesWaited = 200;
constexpr int kEndWaitMs = 30000;
// The whole scan to 38400 bit/s, odd parity, address 200: about a minute.
constexpr int kScanWaitMs = 300000;
// A request the transmitter got reaches its log within this, however busy
// the machine.
constexpr int kLogWaitMs = 10000;

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

class Zv3ProgramTest : public ::testing::Test {
 protected:
  void StartSim(const Args& args = {});
  // The command, its --port at the simulator, then `args`.
  Args On(const std::string& command, const Args& args = {}) const;
  ProgramResult Zv3(const std::string& command, const Args& args = {}) const;
  // Requests the transmitter received, as "function:first".
  Strings Received() const;
  // Writes received, as "first" or "first=values".
  Strings Writes(bool withValues = false) const;
  // Waits until the log holds `count` requests: the last try of a command,
  // which nobody answers, may reach it after the command has ended.
  void AwaitReceived(size_t count) const;

  std::unique_ptr<SimProcess> sim;
};
