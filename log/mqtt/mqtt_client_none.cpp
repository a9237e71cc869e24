// zv3.exe has no MQTT client: none comes with the packages it is built
// from, and MQTT is the job of a Linux gateway on the line. --mqtt is
// refused with the command line (MqttBuiltIn), so nothing here is reached.
#include "log/mqtt/mqtt_client.h"

bool MqttBuiltIn() { return false; }

MqttEnvironment MqttEnvironmentOfProcess() { return {}; }

std::unique_ptr<MqttClient> StartMqttClient(const MqttSession&, Tell, uint32_t, MqttStart& outcome,
                                            std::string& reason) {
  outcome = MqttStart::kRefused;
  reason = "this build has no MQTT client";
  return nullptr;
}
