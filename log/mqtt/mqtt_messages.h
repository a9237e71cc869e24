// What zv3 log publishes to an MQTT broker, and under which topics. Pure.
//
// Each unit is known by its serial number:
//   PREFIX/23050017/reading  a JSON-lines log object with its address and
//                            serial number, QoS 1, not retained
//   PREFIX/23050017/status   "online" or "offline", retained
//   PREFIX/23050017/info     the unit's `zv3 info --json` object on one
//                            line, retained
//   PREFIX/gateway/CLIENT_ID/status  "online", retained; "offline" as the
//                            last will, and at a clean end
// With discovery, Home Assistant finds a temperature and a resistance
// sensor of each unit under homeassistant/sensor/zv3_SERIAL/..., available
// while both the unit and its gateway are online. Every payload is one
// line, for readers of lines such as `mosquitto_sub -v`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readings/log_line.h"

struct MqttMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
  int qos = 1;
};

constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";

std::string GatewayStatusTopic(const std::string& prefix, const std::string& clientId);
MqttMessage GatewayStatusMessage(const std::string& prefix, const std::string& clientId,
                                 bool online);

// `entry` names its unit, with its serial number.
MqttMessage ReadingMessage(const std::string& prefix, const LogEntry& entry);
MqttMessage UnitStatusMessage(const std::string& prefix, uint32_t serial, bool online);
MqttMessage InfoMessage(const std::string& prefix, uint32_t serial, const std::string& infoJson);

// The unit as Home Assistant shows it: its serial number and firmware.
struct DiscoveredUnit {
  uint32_t serial = 0;
  std::string firmware;  // empty when it was not read
};
std::vector<MqttMessage> DiscoveryMessages(const std::string& prefix, const std::string& clientId,
                                           const DiscoveredUnit& unit);
