// Benchmark of zv3 log as an MQTT gateway: the time from a reading to its
// arrival at mosquitto_sub, over a minute of readings (one a second) of a
// simulated transmitter on a paced line at 19200 bit/s, through a
// Mosquitto broker on the loopback interface.
//
// A reading's time is its time stamp, taken as its request goes out; its
// arrival is when mosquitto_sub prints it. The figure so holds the request
// and the reply on the wire (about 11 ms), the publish, the broker and the
// subscriber.
//
// Figures only; nothing here passes or fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/tests/mqtt_broker.h"
#include "cli/tests/zv3_process.h"
#include "readings/json_reader.h"
#include "readings/time_stamp.h"
#include "runtime/time_units.h"
#include "sim/tests/sim_process.h"

namespace {

constexpr int kArriveWaitMs = 30000;

// Unix time of the log's time stamp; 0 for none.
double EpochSeconds(const std::string& stamp) {
  ParsedTimeStamp parsed;
  return ParseTimeStamp(stamp, parsed) ? double(parsed.utcMs) / kMsPerSecond : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 60;
  MqttBroker broker;
  SimProcess sim({"--pace"});
  if (!broker.Start() || !sim.ready()) {
    std::fprintf(stderr, "the broker or the simulator did not start\n");
    return 1;
  }
  MqttSubscriber subscriber(broker, "plant/#");
  if (!subscriber.Ready()) {
    std::fprintf(stderr, "mosquitto_sub did not subscribe\n");
    return 1;
  }
  const ProgramResult log = RunZv3({"log", "--port", sim.link(), "--interval", "1", "--count",
                                    std::to_string(count), "--mqtt", broker.Url("plant")});
  if (log.status != 0) {
    std::fprintf(stderr, "zv3 log failed: %s", log.err.c_str());
    return 1;
  }
  subscriber.WaitFor(
      [&](const std::vector<ArrivedMessage>&) {
        return subscriber.Messages("/reading").size() >= size_t(count);
      },
      kArriveWaitMs);
  std::vector<double> ms;
  for (const ArrivedMessage& message : subscriber.Messages("/reading")) {
    JsonValue json;
    std::string error;
    if (!ParseJson(message.payload, json, error) || !json.Member("time")) continue;
    ms.push_back((message.at - EpochSeconds(json.Member("time")->text)) * 1000.0);
  }
  if (ms.empty()) {
    std::fprintf(stderr, "no reading arrived\n");
    return 1;
  }
  std::printf("MQTT: %zu of %d readings arrived at mosquitto_sub\n", ms.size(), count);
  // The first reading's time stamp comes before the unit's identification
  // and the read-back of its info, which it waits for.
  std::printf("  the first reading: %.1f ms\n", ms.front());
  ms.erase(ms.begin());
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  std::printf(
      "  the others, from a reading's time stamp to its arrival: median %.1f ms, "
      "max %.1f ms, min %.1f ms\n",
      ms[ms.size() / 2], ms.back(), ms.front());
  return 0;
}
