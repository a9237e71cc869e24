// A connection to an MQTT broker that outlives the broker's absences. The
// log hands it messages and goes on at once; the client sends them in
// order, with QoS 1, from a thread of its own, and keeps them until the
// broker has acknowledged them. While the broker is away it tries again
// after 1 s, doubling up to 60 s, and tells each loss and each return once.
//
// Each connection begins with the gateway's `birth` message (so a gateway
// that the broker took for dead, by its `will`, is seen again), and a
// clean end sends nothing of the will.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "log/mqtt/mqtt_messages.h"
#include "log/mqtt/mqtt_options.h"
#include "log/trouble.h"

class MqttClient {
 public:
  virtual ~MqttClient() = default;
  virtual void Publish(MqttMessage message) = 0;
  // Gives the messages waiting up to `waitMs` to be acknowledged, then
  // disconnects; returns how many were not.
  virtual uint64_t Finish(uint32_t waitMs) = 0;
  // The messages dropped because the queue was full.
  virtual uint64_t Dropped() const = 0;
};

enum class MqttStart {
  kConnected,
  kAway,        // the broker cannot be reached yet: the client goes on trying
  kRefused,     // the broker refused the login, or the gateway's certificate
  kDistrusted,  // the broker's certificate failed the gateway's check
  kOwnFiles,    // the gateway's own CA, certificate or key cannot be used
};

// What comes between "the MQTT broker at HOST:PORT" and the reason of a
// refusal (kRefused) or of a distrust (kDistrusted).
inline const char* MqttRefusalText(MqttStart kind) {
  return kind == MqttStart::kDistrusted ? " is not trusted: " : " refuses the gateway: ";
}

struct MqttSession {
  MqttSettings settings;
  MqttMessage birth, will;
};

// Connects, waiting for the first answer up to `waitMs`. With kRefused,
// kDistrusted or kOwnFiles the client is null and `reason` says why (the
// broker's reason, what is wrong with its certificate, or which file of the
// gateway's own cannot be used).
std::unique_ptr<MqttClient> StartMqttClient(const MqttSession& session, Tell tell, uint32_t waitMs,
                                            MqttStart& outcome, std::string& reason);
