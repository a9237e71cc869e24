// The paths the simulator fills for its users (the terminal's link, the
// control socket) are on a machine that others share: nothing of anyone
// else's is replaced there. What is at such a path gives way only when it
// is of the kind the simulator puts there and was left by one that has
// ended (a link that points nowhere, a socket nobody listens on).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace sim {

struct PlaceKind {
  const char* noun;  // "link"
  mode_t type;       // of its file: S_IFLNK
  // Of one of the kind at `path`: "" when it is a leftover (or ours), else
  // what still has it ("it leads to /dev/pts/3, which is still there").
  std::function<std::string(const std::string& path)> inUse;
};

// Whether ours may go at `path`: nothing is there, or a leftover of `kind`;
// else false with `why`.
bool PlaceFree(const std::string& path, const PlaceKind& kind, std::string& why);

// A Unix stream socket, left over when nobody listens on it.
PlaceKind SocketPlace();

}  // namespace sim
