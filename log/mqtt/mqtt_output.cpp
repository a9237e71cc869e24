/*
 * Connects the log to the MQTT client: log events go through an MqttGateway, which makes the
 * messages, into the client, which sends them. StartMqttOutput resolves the options, prepares the
 * gateway's online and offline messages, and starts the client before it makes the output. Ended
 * publishes the offline status, waits for acknowledgements and reports what is left.
 */
#include "log/mqtt/mqtt_output.h"

#include <memory>
#include <utility>

#include "log/mqtt/mqtt_client.h"
#include "log/mqtt/mqtt_gateway.h"
#include "readings/value_text.h"

namespace {

// How long the first connection to the broker is waited for, and how long
// the messages still waiting at the end have to be acknowledged.
constexpr uint32_t kMqttStartWaitMs = 10000;
// Also bounds how long a log can hang at its end when the broker is away.
constexpr uint32_t kMqttEndWaitMs = 5000;

class MqttOutput : public LogOutput {
 public:
  // The lambda takes the pointer from the member, as the parameter of the same name is empty after
  // the move. This needs `client` declared before `gateway`: members are made in that order and
  // destroyed in reverse, so the gateway never outlives the client it publishes to.
  MqttOutput(std::unique_ptr<MqttClient> client, const MqttSettings& settings)
      : client(std::move(client)),
        gateway(settings.url.prefix, settings.clientId, settings.discovery,
                [sink = this->client.get()](MqttMessage message) {
                  sink->Publish(std::move(message));
                }) {}

  // Its topics name each unit by its serial number.
  bool NeedsSerials() const override { return true; }
  void Identified(const BusUnit& unit, const ReadUnitInfo& readInfo) override {
    // Returns before readInfo is called, which spares the line the requests once the info is out.
    // A new serial number at the address makes it needed again.
    if (!unit.serial || !gateway.NeedsInfo(unit.Address(), *unit.serial)) return;
    // When the read fails nothing is marked as sent, so the next Identified for the unit tries
    // again.
    if (const std::optional<UnitInfo> info = readInfo())
      gateway.Info(unit.Address(), {*unit.serial, info->firmware}, info->json);
  }
  void Logged(const LogReading& reading) override {
    gateway.Logged(reading.entry, reading.answering);
  }
  void RoundEnded(const std::vector<BusUnit>&, const LogClock&) override {}
  LogOutputEnd Ended(const std::vector<BusUnit>&, const LogClock&) override {
    // Has to come before Finish, so that the offline status is among the messages waited for. MQTT
    // sends no last will after a clean disconnect, so this message is what tells subscribers.
    gateway.Ended();
    const uint64_t left = client->Finish(kMqttEndWaitMs);
    const uint64_t dropped = client->Dropped();
    return {std::string("; MQTT: ") +
                (left ? CountText(left, "message", "messages") + " not acknowledged"
                      : std::string("all messages acknowledged")) +
                (dropped ? ", " + std::to_string(dropped) + " dropped from the full queue" : ""),
            false};
  }

 private:
  std::unique_ptr<MqttClient> client;
  MqttGateway gateway;
};

}  // namespace

cmdline::Rules<LogOutputOptions> MqttOutputRules() {
  return cmdline::Within(&LogOutputOptions::mqtt, MqttRules());
}

bool MqttOutputAsked(const LogOutputOptions& options) { return !options.mqtt.url.empty(); }

// Keeps only the verdict; StartMqttOutput resolves the options anew, and can still fail if a file
// has changed in between.
bool CheckMqttOutput(const LogOutputOptions& options, const std::string& port, std::string& error) {
  MqttSettings settings;
  return ResolveMqtt(options.mqtt, port, MqttEnvironmentOfProcess(), settings, error);
}

std::vector<InputFile> MqttOutputFiles(const LogOutputOptions& options) {
  const MqttOptions& mqtt = options.mqtt;
  std::vector<InputFile> inputs;
  // An option that names a file to read needs a row here to be reported.
  const std::pair<const char*, const std::string*> files[] = {
      {"--mqtt-ca", &mqtt.ca},
      {"--mqtt-cert", &mqtt.cert},
      {"--mqtt-key", &mqtt.key},
      {"--mqtt-password-file", &mqtt.passwordFile},
  };
  for (const auto& [option, path] : files) {
    if (!path->empty()) inputs.push_back({std::string("the file of ") + option, *path});
  }
  return inputs;
}

LogOutputStart StartMqttOutput(const LogOutputSetup& setup) {
  MqttSession session;
  std::string error;
  if (!ResolveMqtt(setup.options.mqtt, setup.port, MqttEnvironmentOfProcess(), session.settings,
                   error)) {
    setup.tell(error);
    return {nullptr, LogStartFault::kUnusable};
  }
  const MqttSettings& settings = session.settings;
  // Both go to the same retained topic, so the broker holds whichever came last. The will is
  // handed over at connecting, and the broker itself publishes it when the connection breaks.
  session.birth = GatewayStatusMessage(settings.url.prefix, settings.clientId, true);
  session.will = GatewayStatusMessage(settings.url.prefix, settings.clientId, false);
  MqttStart outcome = MqttStart::kAway;
  std::string reason;
  std::unique_ptr<MqttClient> client =
      StartMqttClient(session, setup.tell, kMqttStartWaitMs, outcome, reason);
  const std::string broker = "the MQTT broker at " + BrokerText(settings.url);
  // The reason is told without the broker's name, as the fault lies with the gateway's own files.
  if (outcome == MqttStart::kOwnFiles) {
    setup.tell(reason);
    return {nullptr, LogStartFault::kUnusable};
  }
  if (outcome == MqttStart::kRefused || outcome == MqttStart::kDistrusted) {
    setup.tell(broker + MqttRefusalText(outcome) + reason);
    return {nullptr, LogStartFault::kRefused};
  }
  // Not a failure: the client is kept, and the output below is made as usual.
  if (outcome == MqttStart::kAway) {
    setup.tell(broker + " cannot be reached (" + reason +
               "); the log goes on, and its messages wait in memory until it can be");
  }
  // MqttGateway takes its strings by value, so the output keeps no reference into `session`, which
  // ends here.
  return {std::make_unique<MqttOutput>(std::move(client), settings)};
}
