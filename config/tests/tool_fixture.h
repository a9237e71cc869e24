// The real executable under Wine, for the end-to-end tests: ZV3 config
// started as its user starts it, with the heap checked (a use after free
// faults at once), worked from the test with the messages of clicks and
// keys, against the simulated transmitter on COM23. Each test ends by
// closing the main window, after which the tool must have ended with 0.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/tests/sim_control.h"
#include "tests/support/tool_driver.h"

namespace tool {
constexpr char kSimPort[] = "COM23";
}  // namespace tool

// Starts `exe` (a Unix path) with `arguments` as the tool is started, with
// Wine's heap checks; false when it cannot be started.
bool StartProgram(const char* exe, const std::string& arguments, PROCESS_INFORMATION& process);

class ToolTest : public ::testing::Test {
 protected:
  using Strings = std::vector<std::string>;

  void SetUp() override;
  void TearDown() override;

  // Starts the tool and waits for its main window.
  void Start();
  // Waits for the tool to end (ending it when it does not) and checks its
  // exit code.
  void ExpectEndsWithZero();

  HWND Item(int id) const { return ControlById(main, id); }
  std::string Shown(int nth) const { return TextOf(NthControl(main, nth)); }
  int Row(int id) const { return SelectedRow(Item(id)); }
  void ChoosePort(const char* name) { ASSERT_TRUE(ChooseText(main, tool::kPortBox, name)); }
  void Connect();
  // Reconnects to a transmitter that reports `identity`, and waits for the
  // message box that says it is not a ZV3 (captioned with the identity).
  HWND ConnectToIdentity(const char* identity);
  // Once this returns, the tool has dealt with what was posted to it
  // before: two round trips of a sent message, answered by whatever loop
  // runs. False when the tool does not answer.
  bool Settle() const;
  // Polls `holds`, as the tool's windows and the transmitter's log follow
  // on their own time, with a generous bound.
  ::testing::AssertionResult Awaits(const std::string& what,
                                    const std::function<bool()>& holds) const;
  // The writes since `mark` once there are `count`: the last one may be a
  // restart, which goes unanswered, so the tool is done with it before the
  // transmitter has logged it.
  Strings WritesOnce(size_t mark, size_t count) const;
  // Once the transmitter answers again after a restart, probed with one
  // reading through the "Číst" check box.
  ::testing::AssertionResult AnswersAgain() const;

  size_t Mark() const { return sim.LogLines().size(); }
  Strings Requests(size_t mark) const { return RequestsSince(sim.LogLines(), mark); }
  Strings Writes(size_t mark) const { return WritesSince(sim.LogLines(), mark); }
  int Count(const Strings& requests, const std::string& what) const;
  double Number(int nth) const;

  SimControl sim{ZV3_SIM_PORT_FILE, ZV3_SIM_LOG};
  PROCESS_INFORMATION process = {};
  HWND main = nullptr;
};
