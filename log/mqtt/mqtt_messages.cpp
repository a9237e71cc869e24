/*
 * Builds the topic and payload of each message the gateway publishes; nothing is sent from here.
 * UnitTopic and GatewayStatusTopic serve both the messages and the discovery configs, so Home
 * Assistant is pointed at the very topics that are published to. A change to a topic or a payload
 * text therefore belongs in those helpers and constants, not in one caller.
 */
#include "log/mqtt/mqtt_messages.h"

#include <algorithm>

#include "readings/json_writer.h"
#include "readings/reading_fields.h"
#include "readings/value_text.h"

namespace {

constexpr char kDiscoveryPrefix[] = "homeassistant/sensor/";

std::string UnitTopic(const std::string& prefix, uint32_t serial, const char* leaf) {
  return prefix + "/" + SerialNumberText(serial) + "/" + leaf;
}

// The sensors of a unit: the fields of its reading that Home Assistant
// shows, in their places.
std::vector<const ReadingField*> SensorFields() {
  // Holds pointers into the table of ReadingFields(), which has to outlive the result.
  std::vector<const ReadingField*> fields;
  for (const ReadingField& field : ReadingFields()) {
    if (field.sensor.key != nullptr) fields.push_back(&field);
  }
  // Stable, so fields that share a place keep their order in the table.
  std::stable_sort(fields.begin(), fields.end(), [](const ReadingField* a, const ReadingField* b) {
    return a->sensor.place < b->sensor.place;
  });
  return fields;
}

// Uses the same two payload constants as the status messages; with other texts Home Assistant
// would not recognise either state.
JsonObject Availability(const std::string& topic) {
  return JsonObject()
      .String("topic", topic)
      .String("payload_available", kOnline)
      .String("payload_not_available", kOffline);
}

}  // namespace

std::string GatewayStatusTopic(const std::string& prefix, const std::string& clientId) {
  return prefix + "/gateway/" + clientId + "/status";
}

MqttMessage GatewayStatusMessage(const std::string& prefix, const std::string& clientId,
                                 bool online) {
  // The last value is `retained`: the broker hands the latest status to whoever subscribes later.
  // The QoS keeps its default of 1.
  return {GatewayStatusTopic(prefix, clientId), online ? kOnline : kOffline, true};
}

MqttMessage ReadingMessage(const std::string& prefix, const LogEntry& entry) {
  // Reads entry.unit without a check, so the entry must name its unit. MqttGateway::Logged returns
  // early for entries without a unit or serial number, so the 0 does not come up from there.
  return {UnitTopic(prefix, entry.unit->serial.value_or(0), "reading"),
          LogJsonObject(entry).Inline(), false};
}

MqttMessage UnitStatusMessage(const std::string& prefix, uint32_t serial, bool online) {
  return {UnitTopic(prefix, serial, "status"), online ? kOnline : kOffline, true};
}

MqttMessage InfoMessage(const std::string& prefix, uint32_t serial, const std::string& infoJson) {
  return {UnitTopic(prefix, serial, "info"), infoJson, true};
}

std::vector<MqttMessage> DiscoveryMessages(const std::string& prefix, const std::string& clientId,
                                           const DiscoveredUnit& unit) {
  const std::string serial = SerialNumberText(unit.serial);
  // Made from the serial number alone, as in zv3_23050017, so the unit stays the same device when
  // its bus address or its gateway changes.
  const std::string id = "zv3_" + serial;
  JsonObject device;
  device.Strings("identifiers", {id})
      .String("name", "ZV3 " + serial)
      .String("model", "ZV3")
      .String("serial_number", serial);
  // Left out rather than sent empty when the firmware was not read.
  if (!unit.firmware.empty()) device.String("sw_version", unit.firmware);
  std::vector<MqttMessage> messages;
  for (const ReadingField* field : SensorFields()) {
    const DiscoveredSensor& sensor = field->sensor;
    JsonObject config;
    // The template picks `column` out of the reading's JSON, so the column names have to be the
    // keys that LogJsonObject writes.
    config.String("name", sensor.name)
        .String("unique_id", id + "_" + sensor.key)
        .String("object_id", id + "_" + sensor.key)
        .String("state_topic", UnitTopic(prefix, unit.serial, "reading"))
        .String("value_template", std::string("{{ value_json.") + field->column + " }}")
        .String("unit_of_measurement", sensor.unit);
    if (sensor.deviceClass != nullptr) config.String("device_class", sensor.deviceClass);
    // Available while the unit answers and its gateway is there to say so.
    config.String("state_class", "measurement")
        .Objects("availability", {Availability(UnitTopic(prefix, unit.serial, "status")),
                                  Availability(GatewayStatusTopic(prefix, clientId))})
        .String("availability_mode", "all")
        .Object("device", device);
    // The topic becomes homeassistant/sensor/zv3_23050017/KEY/config, with the sensor's key for
    // KEY. Retained, so that a Home Assistant that starts later still finds the sensor.
    messages.push_back(
        {kDiscoveryPrefix + id + "/" + sensor.key + "/config", config.Inline(), true});
  }
  return messages;
}
