// The messages of an MQTT client that the broker has not acknowledged yet,
// in the order they were published. Pure.
//
// They are sent from the front, so the ones on their way are always the
// first ones. A connection that is lost takes no message with it: what was
// on its way is sent again on the next one, in its place (QoS 1 allows the
// repeat). The queue is bounded: beyond its capacity the oldest message
// that is not retained is dropped and counted, and a retained message that
// has not been sent yet gives way to a newer one for its topic, which
// would replace it at the broker anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "log/mqtt/mqtt_messages.h"

constexpr size_t kMqttQueueCapacity = 100000;

class MqttQueue {
 public:
  explicit MqttQueue(size_t capacity = kMqttQueueCapacity) : capacity(capacity) {}

  void Push(MqttMessage message);
  // Whether a message waits to be sent while fewer than `window` are on
  // their way.
  bool Sendable(size_t window) const { return sent < entries.size() && sent < window; }
  const MqttMessage& Next() const { return entries[sent].message; }
  // The message Next gave has gone with the id `mid`.
  void MarkSent(int mid) { entries[sent++].mid = mid; }
  // The broker acknowledged `mid`; false when no message on its way has it.
  bool Acknowledged(int mid);
  // The connection was lost: every message on its way waits to be sent again.
  void Unsend();

  // The messages not acknowledged yet, those on their way included.
  size_t Pending() const { return entries.size(); }
  size_t OnTheirWay() const { return sent; }
  uint64_t Dropped() const { return dropped; }

 private:
  struct Entry {
    MqttMessage message;
    int mid = -1;
  };
  void Remove(size_t index);

  size_t capacity;
  std::deque<Entry> entries;
  size_t sent = 0;  // the first `sent` entries are on their way
  uint64_t dropped = 0;
};
