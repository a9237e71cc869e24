/*
 * Turns log entries into MQTT messages, remembering for each bus address the serial number last
 * seen there and what has been published about it. Info and Logged both look the unit up through
 * At, which starts a fresh record when another serial number shows up, and Logged then publishes a
 * status only when Status finds a change.
 */
#include "log/mqtt/mqtt_gateway.h"

MqttGateway::Unit& MqttGateway::At(uint8_t address, uint32_t serial) {
  auto found = units.find(address);
  if (found != units.end() && found->second.serial == serial) return found->second;
  // A unit last told as offline, or never told, needs no message here: its retained status is
  // already right or absent.
  if (found != units.end() && found->second.statusSent && found->second.online)
    publish(UnitStatusMessage(prefix, found->second.serial, false));
  Unit& unit = units[address];
  // Clears statusSent and infoSent too, so the newcomer's status and info are published afresh.
  unit = Unit();
  unit.serial = serial;
  return unit;
}

void MqttGateway::Status(Unit& unit, bool online) {
  // The first status goes out even when it is offline, which `online` alone, false from the start,
  // would hide.
  if (unit.statusSent && unit.online == online) return;
  unit.online = online;
  unit.statusSent = true;
  publish(UnitStatusMessage(prefix, unit.serial, online));
}

bool MqttGateway::NeedsInfo(uint8_t address, uint32_t serial) const {
  const auto found = units.find(address);
  return found == units.end() || found->second.serial != serial || !found->second.infoSent;
}

void MqttGateway::Info(uint8_t address, const DiscoveredUnit& discovered,
                       const std::string& infoJson) {
  Unit& unit = At(address, discovered.serial);
  publish(InfoMessage(prefix, discovered.serial, infoJson));
  if (discovery) {
    for (MqttMessage& message : DiscoveryMessages(prefix, clientId, discovered))
      publish(std::move(message));
  }
  unit.infoSent = true;
}

void MqttGateway::Logged(const LogEntry& entry, bool answering) {
  if (!entry.unit || !entry.unit->serial) return;
  Unit& unit = At(entry.unit->address, *entry.unit->serial);
  // A unit that comes online does so before its reading; one that goes
  // offline after the miss that took it there.
  if (answering) Status(unit, true);
  publish(ReadingMessage(prefix, entry));
  if (!answering) Status(unit, false);
}

void MqttGateway::Ended() { publish(GatewayStatusMessage(prefix, clientId, false)); }
