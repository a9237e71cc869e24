// MQTT without a broker: the URL, the queue that holds messages while the
// broker is away, and what a log publishes about its units and when.
#include <gtest/gtest.h>

#include "log/mqtt/mqtt_gateway.h"
#include "log/mqtt/mqtt_options.h"
#include "log/mqtt/mqtt_queue.h"
#include "readings/json_reader.h"
#include "readings/reading_fields.h"

namespace {

TEST(MqttUrlTest, HostPortAndPrefix) {
  const struct {
    const char* text;
    bool tls;
    const char* host;
    uint16_t port;
    const char* prefix;
  } good[] = {
      {"mqtt://broker/plant", false, "broker", 1883, "plant"},
      {"mqtts://broker.plant.example/zv3", true, "broker.plant.example", 8883, "zv3"},
      {"mqtt://10.0.0.5:11883/plant/line1", false, "10.0.0.5", 11883, "plant/line1"},
      {"mqtts://[fd00::1]:8884/a/b/c", true, "fd00::1", 8884, "a/b/c"},
      {"mqtt://[::1]/p", false, "::1", 1883, "p"},
  };
  for (const auto& row : good) {
    MqttUrl url;
    std::string why;
    ASSERT_TRUE(MqttUrlValue(row.text, url, why)) << row.text << ": " << why;
    EXPECT_EQ(url.tls, row.tls) << row.text;
    EXPECT_EQ(url.host, row.host) << row.text;
    EXPECT_EQ(url.port, row.port) << row.text;
    EXPECT_EQ(url.prefix, row.prefix) << row.text;
  }
  const std::pair<const char*, const char*> bad[] = {
      {"http://broker/plant", "is not an MQTT URL"},
      {"broker/plant", "is not an MQTT URL"},
      {"mqtt://broker", "no topic prefix"},
      {"mqtt://broker/", "no topic prefix"},
      {"mqtt:///plant", "names no host"},
      {"mqtt://broker:/plant", "is not ':' and a port"},
      {"mqtt://broker:0/plant", "is not ':' and a port"},
      {"mqtt://broker:65536/plant", "is not ':' and a port"},
      {"mqtt://broker:1x/plant", "is not ':' and a port"},
      {"mqtt://[::1/plant", "lacks its ']'"},
      {"mqtt://[::1]x/plant", "is not ':' and a port"},
      {"mqtt://broker/plant/+", "wildcard"},
      {"mqtt://broker/plant/#", "wildcard"},
      {"mqtt://broker/plant//line", "empty level"},
      {"mqtt://broker/plant/", "empty level"},
  };
  for (const auto& [text, reason] : bad) {
    MqttUrl url;
    std::string why;
    EXPECT_FALSE(MqttUrlValue(text, url, why)) << text;
    EXPECT_NE(why.find(reason), std::string::npos) << text << ": " << why;
  }
}

// User information in the URL is refused, and never told back: the user
// goes to --mqtt-user, a password to where no other user can see it.
TEST(MqttUrlTest, UserInformationIsRefusedUntold) {
  const std::pair<const char*, const char*> cases[] = {
      {"mqtt://alice:S3cret@broker/plant",
       "ZV3_MQTT_PASSWORD or the first line of "
       "--mqtt-password-file"},
      {"mqtts://alice:S3cret@[fd00::1]:8884/plant", "the URL holds a password"},
      {"mqtt://alice:S3cret@broker:1x", "the URL holds a password"},
      {"mqtt://alice@broker/plant", "give the user with --mqtt-user instead"},
      {"mqtt:/alice:S3cret@broker/plant", "the URL is not an MQTT URL"},
      {"tcp://alice:S3cret@broker/plant", "the URL is not an MQTT URL"},
  };
  for (const auto& [text, reason] : cases) {
    MqttUrl url;
    std::string why;
    EXPECT_FALSE(MqttUrlValue(text, url, why)) << text;
    EXPECT_NE(why.find(reason), std::string::npos) << text << ": " << why;
    EXPECT_EQ(why.find("alice"), std::string::npos) << why;
    EXPECT_EQ(why.find("S3cret"), std::string::npos) << why;
  }
  // An '@' in the topic prefix is no user information.
  MqttUrl url;
  std::string why;
  ASSERT_TRUE(MqttUrlValue("mqtt://broker/plant@hall", url, why)) << why;
  EXPECT_EQ(url.host, "broker");
  EXPECT_EQ(url.prefix, "plant@hall");
}

MqttMessage Reading(int n) { return {"p/1/reading", std::to_string(n), false}; }

std::vector<std::string> Payloads(MqttQueue& queue, size_t window) {
  std::vector<std::string> sent;
  int mid = 100;
  while (queue.Sendable(window)) {
    sent.push_back(queue.Next().payload);
    queue.MarkSent(mid++);
  }
  return sent;
}

// What was on its way when a connection was lost goes again, in its place,
// before what came after it; an acknowledged message is gone for good.
TEST(MqttQueueTest, ALostConnectionSendsAgainInOrder) {
  MqttQueue queue;
  for (int n = 1; n <= 5; ++n)
    queue.Push(Reading(n));
  EXPECT_EQ(Payloads(queue, 3), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_FALSE(queue.Sendable(3));
  EXPECT_TRUE(queue.Acknowledged(101));  // "2"
  EXPECT_FALSE(queue.Acknowledged(101));
  EXPECT_EQ(queue.OnTheirWay(), 2u);
  queue.Unsend();
  queue.Push(Reading(6));
  EXPECT_EQ(Payloads(queue, 20), (std::vector<std::string>{"1", "3", "4", "5", "6"}));
  EXPECT_EQ(queue.Pending(), 5u);
  EXPECT_EQ(queue.Dropped(), 0u);
}

// Full: the oldest readings go, the retained state stays, and a retained
// message not yet sent gives way to a newer one of its topic.
TEST(MqttQueueTest, AFullQueueDropsTheOldestReadings) {
  MqttQueue queue(4);
  queue.Push({"p/1/status", "online", true});
  for (int n = 1; n <= 4; ++n)
    queue.Push(Reading(n));
  EXPECT_EQ(queue.Dropped(), 1u);
  queue.Push({"p/1/status", "offline", true});
  queue.Push({"p/2/status", "online", true});
  EXPECT_EQ(queue.Dropped(), 2u);
  EXPECT_EQ(Payloads(queue, 20), (std::vector<std::string>{"3", "4", "offline", "online"}));
  // One on its way is not replaced: the broker may have it already.
  queue.Push({"p/2/status", "offline", true});
  EXPECT_EQ(queue.Pending(), 4u);
  EXPECT_EQ(queue.Dropped(), 3u);
}

class MqttGatewayTest : public ::testing::Test {
 protected:
  MqttGateway Gateway(bool discovery = false) {
    return MqttGateway("plant", "zv3-gw", discovery,
                       [this](MqttMessage message) { sent.push_back(std::move(message)); });
  }
  static LogEntry Entry(uint8_t address, uint32_t serial, bool reading) {
    LogEntry entry = {"2026-12-21T10:00:00.000+01:00", LogUnit{address, serial}, std::nullopt};
    if (reading) entry.reading = Measurement{21.49f, 108.38f};
    return entry;
  }
  // "topic payload" of each message since the last call, "topic" alone for
  // a reading.
  std::vector<std::string> Taken() {
    std::vector<std::string> texts;
    for (const MqttMessage& m : sent)
      texts.push_back(m.topic.find("/reading") != std::string::npos ? m.topic
                                                                    : m.topic + " " + m.payload);
    sent.clear();
    return texts;
  }
  std::vector<MqttMessage> sent;
};

// Online before the first reading, offline after the miss that takes the
// unit there, and nothing more while nothing changes.
TEST_F(MqttGatewayTest, AUnitsStatusFollowsItsMisses) {
  MqttGateway gateway = Gateway();
  gateway.Logged({"t", LogUnit{3, std::nullopt}, std::nullopt}, false);  // not known yet
  EXPECT_TRUE(Taken().empty());
  gateway.Logged(Entry(3, 23050017, true), true);
  gateway.Logged(Entry(3, 23050017, true), true);
  EXPECT_EQ(Taken(),
            (std::vector<std::string>{"plant/23050017/status online", "plant/23050017/reading",
                                      "plant/23050017/reading"}));
  gateway.Logged(Entry(3, 23050017, false), true);
  gateway.Logged(Entry(3, 23050017, false), false);
  gateway.Logged(Entry(3, 23050017, false), false);
  gateway.Logged(Entry(3, 23050017, true), true);
  EXPECT_EQ(Taken(),
            (std::vector<std::string>{"plant/23050017/reading", "plant/23050017/reading",
                                      "plant/23050017/status offline", "plant/23050017/reading",
                                      "plant/23050017/status online", "plant/23050017/reading"}));
  gateway.Ended();
  EXPECT_EQ(Taken(), (std::vector<std::string>{"plant/gateway/zv3-gw/status offline"}));
}

// A reading names its unit, as a line of a log of several does.
TEST_F(MqttGatewayTest, AReadingIsItsJsonLine) {
  MqttGateway gateway = Gateway();
  gateway.Logged(Entry(3, 23050017, true), true);
  ASSERT_EQ(sent.size(), 2u);
  // The line without its line end.
  EXPECT_EQ(sent[1].payload + "\n", LogJsonLine(Entry(3, 23050017, true)));
  EXPECT_FALSE(sent[1].retained);
  EXPECT_EQ(sent[1].qos, 1);
  EXPECT_TRUE(sent[0].retained);
}

// The info once a serial number, and again for the unit that replaced it;
// the one replaced is offline.
TEST_F(MqttGatewayTest, InfoOnceASerialNumberAndAReplacement) {
  MqttGateway gateway = Gateway();
  EXPECT_TRUE(gateway.NeedsInfo(3, 23050017));
  gateway.Info(3, {23050017, "1.05"}, "{\"serial_number\": 23050017}");
  gateway.Logged(Entry(3, 23050017, true), true);
  EXPECT_FALSE(gateway.NeedsInfo(3, 23050017));
  EXPECT_TRUE(gateway.NeedsInfo(3, 23050099));
  EXPECT_TRUE(gateway.NeedsInfo(4, 23050017));
  Taken();
  gateway.Info(3, {23050099, "1.06"}, "{\"serial_number\": 23050099}");
  gateway.Logged(Entry(3, 23050099, true), true);
  EXPECT_EQ(Taken(),
            (std::vector<std::string>{"plant/23050017/status offline",
                                      "plant/23050099/info {\"serial_number\": 23050099}",
                                      "plant/23050099/status online", "plant/23050099/reading"}));
}

// Home Assistant's configs: one sensor a quantity, read from the reading's
// members, available while the unit and its gateway both are.
TEST_F(MqttGatewayTest, DiscoveryConfigs) {
  MqttGateway gateway = Gateway(true);
  gateway.Info(3, {23050017, "1.05"}, "{}");
  ASSERT_EQ(sent.size(), 3u);
  const struct {
    const char* topic;
    const char* member;
    const char* unit;
    const char* deviceClass;
  } expected[] = {
      {"homeassistant/sensor/zv3_23050017/temperature/config", "temperature_c", "\u00b0C",
       "temperature"},
      {"homeassistant/sensor/zv3_23050017/resistance/config", "resistance_ohm", "\u03a9", nullptr},
  };
  for (size_t i = 0; i < 2; ++i) {
    const MqttMessage& config = sent[1 + i];
    EXPECT_EQ(config.topic, expected[i].topic);
    EXPECT_TRUE(config.retained);
    JsonValue json;
    std::string error;
    ASSERT_TRUE(ParseJson(config.payload, json, error)) << error << config.payload;
    EXPECT_EQ(json.Member("state_topic")->text, "plant/23050017/reading");
    EXPECT_EQ(json.Member("value_template")->text,
              std::string("{{ value_json.") + expected[i].member + " }}");
    EXPECT_EQ(json.Member("unit_of_measurement")->text, expected[i].unit);
    const JsonValue* deviceClass = json.Member("device_class");
    ASSERT_EQ(deviceClass != nullptr, expected[i].deviceClass != nullptr) << config.payload;
    if (deviceClass) {
      EXPECT_EQ(deviceClass->text, expected[i].deviceClass);
    }
    const JsonValue& availability = *json.Member("availability");
    ASSERT_EQ(availability.items.size(), 2u);
    EXPECT_EQ(availability.items[0].Member("topic")->text, "plant/23050017/status");
    EXPECT_EQ(availability.items[1].Member("topic")->text, "plant/gateway/zv3-gw/status");
    EXPECT_EQ(json.Member("availability_mode")->text, "all");
    const JsonValue& device = *json.Member("device");
    EXPECT_EQ(device.Member("serial_number")->text, "23050017");
    EXPECT_EQ(device.Member("sw_version")->text, "1.05");
    EXPECT_EQ(device.Member("identifiers")->items.at(0).text, "zv3_23050017");
  }
  // On one line, as every payload is.
  EXPECT_EQ(sent[1].payload,
            "{\"name\": \"Temperature\", \"unique_id\": \"zv3_23050017_temperature\", "
            "\"object_id\": \"zv3_23050017_temperature\", "
            "\"state_topic\": \"plant/23050017/reading\", "
            "\"value_template\": \"{{ value_json.temperature_c }}\", "
            "\"unit_of_measurement\": \"\\u00b0C\", \"device_class\": \"temperature\", "
            "\"state_class\": \"measurement\", \"availability\": ["
            "{\"topic\": \"plant/23050017/status\", \"payload_available\": \"online\", "
            "\"payload_not_available\": \"offline\"}, "
            "{\"topic\": \"plant/gateway/zv3-gw/status\", \"payload_available\": \"online\", "
            "\"payload_not_available\": \"offline\"}], \"availability_mode\": \"all\", "
            "\"device\": {\"identifiers\": [\"zv3_23050017\"], \"name\": \"ZV3 23050017\", "
            "\"model\": \"ZV3\", \"serial_number\": \"23050017\", \"sw_version\": \"1.05\"}}");
  EXPECT_EQ(sent[2].payload.find('\n'), std::string::npos) << sent[2].payload;
}

// A config for each field of the reading that Home Assistant shows, in
// their places, each reading a member of the reading that holds the
// field's number.
TEST(MqttDiscoveryTest, AConfigForEveryShownFieldOfTheReading) {
  const std::vector<MqttMessage> configs = DiscoveryMessages("plant", "zv3-gw", {23050017, ""});
  const LogEntry entry = {"2026-12-21T10:00:00.000+01:00", LogUnit{3, 23050017u},
                          Measurement{21.49f, 108.38f}};
  JsonValue reading;
  std::string error;
  ASSERT_TRUE(ParseJson(ReadingMessage("plant", entry).payload, reading, error)) << error;
  std::vector<const ReadingField*> shown;
  for (const ReadingField& field : ReadingFields()) {
    if (field.sensor.key != nullptr) shown.push_back(&field);
  }
  ASSERT_EQ(configs.size(), shown.size());
  for (const ReadingField* field : shown) {
    SCOPED_TRACE(field->column);
    size_t found = 0;
    for (const MqttMessage& config : configs) {
      if (config.topic !=
          std::string("homeassistant/sensor/zv3_23050017/") + field->sensor.key + "/config")
        continue;
      ++found;
      EXPECT_EQ(&config - configs.data(), field->sensor.place);
      JsonValue json;
      ASSERT_TRUE(ParseJson(config.payload, json, error)) << error;
      EXPECT_EQ(json.Member("name")->text, field->sensor.name);
      EXPECT_EQ(json.Member("unit_of_measurement")->text, field->sensor.unit);
      const std::string prefix = "{{ value_json.", suffix = " }}";
      const std::string& value = json.Member("value_template")->text;
      ASSERT_EQ(value, prefix + field->column + suffix);
      const JsonValue* member = reading.Member(field->column);
      ASSERT_NE(member, nullptr) << value;
      EXPECT_EQ(member->kind, JsonValue::kNumber);
    }
    EXPECT_EQ(found, 1u);
  }
}

}  // namespace
