// How a line behind the network is reached and waited for.
#pragma once

#include <cstdint>

struct NetworkOptions {
  // How long a connection may take to be made.
  uint32_t connectTimeoutMs = 3000;
  // How much longer than on the wire of the line behind the server a reply
  // may take: the network's and the server's own time.
  uint32_t replyAllowanceMs = 500;
};

constexpr uint32_t kDefaultConnectTimeoutMs = NetworkOptions().connectTimeoutMs;
constexpr uint32_t kDefaultReplyAllowanceMs = NetworkOptions().replyAllowanceMs;
