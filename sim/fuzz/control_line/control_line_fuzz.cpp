// Fuzz target: arbitrary bytes from the simulator's control clients, split
// as they may arrive, taken apart into lines and run as commands on the
// transmitters of a bus and on its line (control_fuzz_input.h). Checks what
// a client is promised whatever it sends: the same lines however its bytes
// are split; no line too long, none blank, and no command at all from a
// socket connection whose first line is an HTTP request's; every answer
// one line, "ok" or "error ..."; and what the transmitters promise: the
// simulated temperature and the filter's output stay within the sensors'
// range (a reading the filter could never recover from is never taken), a
// temperature taken is the one given, and clear leaves the filter settled
// at the temperature.
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/bus.h"
#include "sim/control_commands.h"
#include "sim/control_lines.h"
#include "sim/device_settings.h"
#include "sim/fuzz/control_line/control_fuzz_input.h"
#include "sim/measurement.h"
#include "tests/support/fuzz_check.h"
#include "transmitter/sensor_catalogue.h"

namespace {

using control_fuzz::Chunk;
using control_fuzz::kClients;

constexpr int64_t kStartMs = 1000;

// The line as the commands pull it: always there, never pulled for real.
class RecordingLine : public sim::LineControl {
 public:
  bool Unplug(uint32_t, bool) override { return true; }
  void Echo(bool) override {}
  void Latency(uint32_t) override {}
};

struct Client {
  explicit Client(bool socket) : lines(socket), whole(socket), socket(socket) {}
  sim::ControlLines lines;
  sim::ControlLines whole;  // the same bytes, at once at the end
  bool socket;
  std::string sent;
  std::vector<std::string> handed;
};

// The units a command line reaches: every one, or the one that answers at
// its prefix's address.
std::vector<sim::Unit*> Reached(const sim::AimedCommand& aimed, sim::Bus& bus) {
  std::vector<sim::Unit*> units;
  for (size_t i = 0; i < bus.Size(); ++i) {
    if (!aimed.aimed) {
      units.push_back(&bus[i]);
    } else if (bus[i].AnswersAt(aimed.address)) {
      units.push_back(&bus[i]);
      break;
    }
  }
  return units;
}

void CheckUnits(sim::Bus& bus, const sim::TemperatureSpan& span, int64_t nowMs) {
  for (size_t i = 0; i < bus.Size(); ++i) {
    sim::DeviceModel& model = bus[i].Model();
    model.Measure(nowMs);
    FUZZ_CHECK(span.Contains(model.Temperature()));
    FUZZ_CHECK(span.Contains(model.FilteredTemperature()));
  }
}

// What a command that was taken promises of the units it reached.
void CheckTaken(const std::string& line, sim::Bus& bus) {
  sim::AimedCommand aimed;
  std::string why;
  FUZZ_CHECK(sim::ParseAimedCommand(line, aimed, why));
  const sim::CommandWords& command = aimed.command;
  for (sim::Unit* unit : Reached(aimed, bus)) {
    const sim::DeviceModel& model = unit->Model();
    if (command.words[0] == "temperature") {
      FUZZ_CHECK(model.Temperature() == float(std::strtod(command.Argument(0).c_str(), nullptr)));
    } else if (command.words[0] == "clear") {
      FUZZ_CHECK(model.FilteredTemperature() == double(model.Temperature()));
    }
  }
}

void Run(const std::string& line, sim::Bus& bus, int64_t nowMs, RecordingLine& wire) {
  FUZZ_CHECK(line.find('\n') == std::string::npos);
  FUZZ_CHECK(line.size() <= sim::kMaxControlLine);
  FUZZ_CHECK(line.find_first_not_of(" \t") != std::string::npos);
  const std::string answer = sim::RunControlCommand(line, bus, nowMs, &wire);
  FUZZ_CHECK(answer.find('\n') == std::string::npos);
  FUZZ_CHECK(answer == "ok" || answer.rfind("error ", 0) == 0);
  if (answer == "ok") CheckTaken(line, bus);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SensorCatalogue catalogue;
  static const sim::TemperatureSpan span = sim::CatalogueTemperatures(catalogue);
  control_fuzz::InputReader input(data, size);
  sim::Bus bus(sim::DeviceSettings(), input.ReadUnits(), catalogue);
  RecordingLine wire;
  std::vector<Client> clients;
  for (size_t i = 0; i < kClients; ++i)
    clients.emplace_back(i != control_fuzz::kStdinClient);

  int64_t nowMs = kStartMs;
  Chunk chunk;
  while (input.Next(chunk)) {
    nowMs += chunk.pauseMs;
    Client& client = clients[chunk.client];
    client.sent += chunk.bytes;
    const sim::ControlLines::End end =
        client.lines.Take(chunk.bytes.data(), chunk.bytes.size(), [&](const std::string& line) {
          if (client.socket && client.handed.empty()) FUZZ_CHECK(!sim::IsHttpRequestLine(line));
          client.handed.push_back(line);
          Run(line, bus, nowMs, wire);
          CheckUnits(bus, span, nowMs);
        });
    FUZZ_CHECK(end == client.lines.Ended());
    if (end == sim::ControlLines::End::kHttp) FUZZ_CHECK(client.handed.empty());
    CheckUnits(bus, span, nowMs);
  }

  // However the bytes were split, the same lines and the same end.
  for (Client& client : clients) {
    std::vector<std::string> lines;
    const sim::ControlLines::End end =
        client.whole.Take(client.sent.data(), client.sent.size(),
                          [&](const std::string& line) { lines.push_back(line); });
    FUZZ_CHECK(lines == client.handed);
    FUZZ_CHECK(end == client.lines.Ended());
  }
  return 0;
}
