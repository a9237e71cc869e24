// What a log publishes about its units, and when: each reading, a unit's
// status when it changes (offline after two misses in a row, online when
// it answers), its info once it is known by its serial number, and for a
// unit that was replaced, the old one offline. Pure: the messages go to
// `publish`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "log/mqtt/mqtt_messages.h"
#include "readings/log_line.h"

class MqttGateway {
 public:
  using Publish = std::function<void(MqttMessage message)>;
  MqttGateway(std::string prefix, std::string clientId, bool discovery, Publish publish)
      : prefix(std::move(prefix)),
        clientId(std::move(clientId)),
        discovery(discovery),
        publish(std::move(publish)) {}

  // Whether the unit at `address`, now known as `serial`, still lacks its
  // info (so its read-back is worth the requests).
  bool NeedsInfo(uint8_t address, uint32_t serial) const;
  void Info(uint8_t address, const DiscoveredUnit& unit, const std::string& infoJson);
  // A line of the log, of a unit whose serial number is known (else it is
  // not published); `answering`: it has not missed two readings in a row.
  void Logged(const LogEntry& entry, bool answering);
  // The gateway's own status, at a clean end.
  void Ended();

 private:
  struct Unit {
    uint32_t serial = 0;
    bool online = false;
    bool statusSent = false;
    bool infoSent = false;
  };
  // The unit at `address`, told as `serial`: a new serial number there
  // takes the old one offline.
  Unit& At(uint8_t address, uint32_t serial);
  void Status(Unit& unit, bool online);

  std::string prefix;
  std::string clientId;
  bool discovery;
  Publish publish;
  std::map<uint8_t, Unit> units;
};
