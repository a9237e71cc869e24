/*
 * Runs zv3 against a simulated transmitter and turns the simulator's log into short strings for
 * tests to compare. StartSim must come first, as the other methods use sim unchecked. Log lines
 * whose dir is "rx" are the requests.
 */
#include "cli/tests/zv3_program.h"

namespace {

size_t CountReceived(const Strings& lines) {
  size_t count = 0;
  for (const std::string& line : lines)
    count += LogField(line, "dir") == "rx";
  return count;
}

}  // namespace

void Zv3ProgramTest::StartSim(const Args& args) {
  sim = std::make_unique<SimProcess>(args);
  // A failed ASSERT_TRUE returns from this method only; the calling test goes on.
  ASSERT_TRUE(sim->ready());
}

Args Zv3ProgramTest::On(const std::string& command, const Args& args) const {
  Args all = {command, "--port", sim->link()};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

ProgramResult Zv3ProgramTest::Zv3(const std::string& command, const Args& args) const {
  return RunZv3(On(command, args));
}

Strings Zv3ProgramTest::Received() const {
  Strings requests;
  for (const std::string& line : sim->LogLines()) {
    if (LogField(line, "dir") == "rx") {
      requests.push_back(LogField(line, "function") + ":" + LogField(line, "first"));
    }
  }
  return requests;
}

Strings Zv3ProgramTest::Writes(bool withValues) const {
  Strings writes;
  for (const std::string& line : sim->LogLines()) {
    const std::string function = LogField(line, "function");
    // Modbus functions 6 and 16 write one and several registers. Refused writes count too, and 30
    // written to 256 gives "256" or "256=[30]".
    if (LogField(line, "dir") != "rx" || (function != "6" && function != "16")) continue;
    writes.push_back(LogField(line, "first") + (withValues ? "=" + LogField(line, "values") : ""));
  }
  return writes;
}

void Zv3ProgramTest::AwaitReceived(size_t count) const {
  sim->AwaitLog([count](const Strings& lines) { return CountReceived(lines) >= count; },
                kLogWaitMs);
}
