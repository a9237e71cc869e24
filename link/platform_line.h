// The platform's line of each kind: the serial port, and the lines behind
// the network over its sockets.
#pragma once

#include <memory>

#include "link/line.h"
#include "link/network_options.h"

std::unique_ptr<Line> MakePlatformLine(LineKind kind, const NetworkOptions& network);
