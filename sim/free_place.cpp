/*
 * Decides whether a path may be used, without changing what is there. PlaceFree asks the kind's
 * inUse only once the file type matches, and for sockets that means trying to connect.
 */
#include "sim/free_place.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

std::string SocketInUse(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The ending zero must fit too: where sun_path has 108 bytes, 107 characters are the most.
  if (path.size() >= sizeof address.sun_path) return "its path is too long for a socket";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Not blocking: a listener whose backlog is full is in use all the same.
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return std::string("it cannot be tried: ") + std::strerror(errno);
  const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // Saved at once, since close may overwrite errno.
  const int failure = errno;
  close(probe);
  if (connected || failure == EAGAIN) return "a program listens on it";
  if (failure == ECONNREFUSED) return "";
  return std::string("it cannot be tried: ") + std::strerror(failure);
}

}  // namespace

bool PlaceFree(const std::string& path, const PlaceKind& kind, std::string& why) {
  struct stat info;
  // lstat does not follow links, so a link that points nowhere is still found here instead of
  // passing for an empty place.
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    why = path + ": " + std::strerror(errno);
    return false;
  }
  const std::string taken = path + " exists and is not a " + kind.noun + " of ours";
  const std::string choose = "; choose another path";
  if ((info.st_mode & S_IFMT) != kind.type) {
    why = taken + choose;
    return false;
  }
  const std::string use = kind.inUse(path);
  if (use.empty()) return true;
  why = taken + ": " + use + choose;
  return false;
}

PlaceKind SocketPlace() { return {"socket", S_IFSOCK, SocketInUse}; }

}  // namespace sim
