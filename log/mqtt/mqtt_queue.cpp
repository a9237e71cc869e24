/*
 * Keeps unacknowledged messages in one deque whose first `sent` entries are on their way; Push,
 * MarkSent, Acknowledged and Unsend all rely on that split, and Remove moves it when an entry
 * before it goes.
 */
#include "log/mqtt/mqtt_queue.h"

#include <utility>

void MqttQueue::Remove(size_t index) {
  entries.erase(entries.begin() + std::ptrdiff_t(index));
  if (index < sent) --sent;
}

void MqttQueue::Push(MqttMessage message) {
  if (message.retained) {
    // Starts behind the entries on their way, whose acknowledgements are still to come.
    for (size_t i = sent; i < entries.size(); ++i) {
      if (entries[i].message.retained && entries[i].message.topic == message.topic) {
        Remove(i);
        break;
      }
    }
  }
  entries.push_back({std::move(message), -1});
  if (entries.size() <= capacity) return;
  // May take a message that is on its way; its acknowledgement then finds nothing and Acknowledged
  // returns false. When all are retained, none is dropped.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].message.retained) {
      Remove(i);
      ++dropped;
      return;
    }
  }
}

bool MqttQueue::Acknowledged(int mid) {
  for (size_t i = 0; i < sent; ++i) {
    if (entries[i].mid == mid) {
      Remove(i);
      return true;
    }
  }
  return false;
}

void MqttQueue::Unsend() {
  for (size_t i = 0; i < sent; ++i)
    entries[i].mid = -1;
  sent = 0;
}
