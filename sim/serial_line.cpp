#include "sim/serial_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "link/comm_types.h"
#include "link/posix_line_state.h"
#include "sim/free_place.h"

namespace sim {

namespace {

constexpr uint8_t kDataBits = 8;
// Of a name no terminal has, for a link that points nowhere.
constexpr char kGoneSuffix[] = ".gone";

std::string Why(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Where the link at `path` points; empty when it is none.
std::string LinkTargetOf(const std::string& path) {
  char target[4096];
  const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
  return size < 0 ? std::string() : std::string(target, size_t(size));
}

// Makes the link at `path` point at `target`, in one step: a link made
// beside it is renamed over it, so that no moment is without one.
bool PlaceLink(const std::string& target, const std::string& path) {
  const std::string beside = path + ".zv3sim-" + std::to_string(getpid());
  unlink(beside.c_str());
  if (symlink(target.c_str(), beside.c_str()) != 0) return false;
  if (rename(beside.c_str(), path.c_str()) == 0) return true;
  unlink(beside.c_str());
  return false;
}

}  // namespace

bool LinkPlaceFree(const std::string& path, const std::string& ours, std::string& why) {
  const PlaceKind link = {"link", S_IFLNK, [&ours](const std::string& at) -> std::string {
                            const std::string target = LinkTargetOf(at);
                            if (!ours.empty() && target == ours) return "";
                            struct stat info;
                            if (stat(at.c_str(), &info) != 0 && errno == ENOENT) {
                              return "";  // points nowhere
                            }
                            return "it leads to " + target + ", which is still there";
                          }};
  return PlaceFree(path, link, why);
}

bool LineStateMatches(const termios& userEnd, const CommSettings& comm) {
  termios wanted = userEnd;
  ApplyLineState(wanted, dcb_flags::kBinary, BaudRateTable[comm.baudIndex], kDataBits,
                 comm.parityIndex, ONESTOPBIT);
  // Not the parity-enable bit: a pseudo-terminal clears it whatever its user
  // sets, so none and even look alike there.
  constexpr tcflag_t kParityKindBits = PARODD | CMSPAR;
  return cfgetospeed(&userEnd) == cfgetospeed(&wanted) &&
         (userEnd.c_cflag & kParityKindBits) == (wanted.c_cflag & kParityKindBits);
}

SerialLine::~SerialLine() { Close(); }

void SerialLine::Close() {
  // Someone may have put a link of their own there meanwhile.
  if (!linkPath.empty() && LinkTargetOf(linkPath) == linkTarget) unlink(linkPath.c_str());
  linkPath.clear();
  HangUp();
}

void SerialLine::HangUp() {
  // A link kept points nowhere first: once closed, the terminal's name goes
  // to the next pseudo-terminal made, maybe another program's.
  if (!linkPath.empty()) {
    const std::string nowhere = devicePath + kGoneSuffix;
    if (LinkTargetOf(linkPath) == linkTarget && PlaceLink(nowhere, linkPath)) {
      linkTarget = nowhere;
    } else {
      linkPath.clear();
    }
  }
  // Without its master the user's terminal is hung up: reads end at once
  // with end of file and poll reports the hang-up.
  if (keeper >= 0) close(keeper);
  if (fd >= 0) close(fd);
  keeper = fd = -1;
}

bool SerialLine::OpenPty(std::string& error) {
  fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
    error = Why("pseudo-terminal");
    return false;
  }
  const char* name = ptsname(fd);
  if (name == nullptr) {
    error = Why("ptsname");
    return false;
  }
  devicePath = name;
  keeper = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (keeper < 0) {
    error = Why(name);
    return false;
  }
  // Raw from the start: no echo of requests before the user sets the line up.
  termios line;
  if (tcgetattr(keeper, &line) == 0) {
    cfmakeraw(&line);
    tcsetattr(keeper, TCSANOW, &line);
  }
  return true;
}

bool SerialLine::OpenTty(const std::string& path, const CommSettings& comm, std::string& error) {
  fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = Why(path.c_str());
    return false;
  }
  termios line;
  if (tcgetattr(fd, &line) != 0) {
    error = Why(path.c_str());
    return false;
  }
  isTty = true;
  devicePath = path;
  Configure(comm);
  return true;
}

void SerialLine::Configure(const CommSettings& comm) {
  if (!isTty) return;
  termios line;
  if (tcgetattr(fd, &line) != 0) return;
  ApplyLineState(line, dcb_flags::kBinary, BaudRateTable[comm.baudIndex], kDataBits,
                 comm.parityIndex, ONESTOPBIT);
  tcsetattr(fd, TCSADRAIN, &line);
}

bool SerialLine::Link(const std::string& path, std::string& error) {
  if (!LinkPlaceFree(path, path == linkPath ? linkTarget : "", error)) return false;
  // Where nothing is, nothing made meanwhile is replaced.
  const bool made = symlink(devicePath.c_str(), path.c_str()) == 0;
  if (!made && (errno != EEXIST || !PlaceLink(devicePath, path))) {
    error = Why(path.c_str());
    return false;
  }
  linkPath = path;
  linkTarget = devicePath;
  return true;
}

bool SerialLine::UserEndAt(const CommSettings& comm) const {
  if (isTty) return true;
  termios userEnd;
  // The pseudo-terminal's two ends share one line state; `keeper` is the user's.
  return tcgetattr(keeper, &userEnd) == 0 && LineStateMatches(userEnd, comm);
}

ssize_t SerialLine::Read(uint8_t* bytes, size_t count) { return read(fd, bytes, count); }

ssize_t SerialLine::Write(const uint8_t* bytes, size_t count) { return write(fd, bytes, count); }

}  // namespace sim
