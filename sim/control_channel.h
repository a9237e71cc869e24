// ControlChannel: where control commands come in: clients of a Unix stream
// socket, of a TCP socket on the loopback interface (for programs that have
// no Unix sockets, such as Win32 tests under Wine), and the standard input. Each line is
// one command (see ControlLines); its answer goes back on the same connection (for
// the standard input: the standard output) as one line.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/control_lines.h"

namespace sim {

// A control client is served as far as it takes its answers: each has a
// bounded queue of answers not yet taken, written as it can take them, and
// one that lets the queue fill up (a program that never reads) is cut
// off, so that the line and the other clients go on.
constexpr size_t kMaxUnsentAnswers = 64 * 1024;

class ControlChannel {
 public:
  using Runner = std::function<std::string(const std::string& line)>;
  // Tells what happened to a client or a listener, once, as a line
  // without its end.
  using Notice = std::function<void(const std::string& text)>;

  // Notices go to the standard error when `notice` is empty.
  explicit ControlChannel(Notice notice = {});
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // A Unix stream socket at `path`, for its owner alone (mode 0600), or
  // with `group` for the owner and that group (0660). What is at `path`
  // already is refused with `error` (see PlaceFree), but for a socket
  // nobody listens on, which a simulator that has ended left.
  bool Listen(const std::string& path, std::optional<gid_t> group, std::string& error);
  // Listens on 127.0.0.1:`port` (0: a free port); the port taken is
  // written to `portFile` when that is given.
  bool ListenTcp(uint16_t port, const std::string& portFile, std::string& error);
  // Commands from the standard input too; a terminal only while this job
  // has it (MayReadNow).
  void ReadStdin() { stdinOpen = true; }
  // The standard input was left out of the last AddPollFds: the job is in
  // the background, and should look again now and then.
  bool StdinWaiting() const { return stdinWaiting; }

  // Adds the channel's descriptors to `fds` at `nowUs`; Service takes the
  // same vector after poll.
  void AddPollFds(std::vector<pollfd>& fds, int64_t nowUs);
  void Service(const std::vector<pollfd>& fds, int64_t nowUs, const Runner& run);
  // When the descriptors change without a poll event: the listeners are
  // polled again after a lack of descriptors. INT64_MAX: never.
  int64_t DeadlineUs() const;

 private:
  static constexpr size_t kNotPolled = SIZE_MAX;

  struct Client {
    // A socket's (`in` and `out` one) may be a web page's.
    Client(int in, int out) : in(in), out(out), lines(in == out) {}
    int in;
    int out;
    ControlLines lines;
    std::string unsent;  // answers the client has not taken yet
    bool inputEnded = false;
    bool cutOff = false;
    // Its entries in the vector of the last AddPollFds.
    size_t inAt = kNotPolled;
    size_t outAt = kNotPolled;
    bool Socket() const { return in == out; }
  };

  // False once the client has gone or is to be cut off.
  bool Receive(Client& client, const Runner& run);
  void Answer(Client& client, const std::string& answer);
  // Writes what the client takes now, without waiting; false when it has
  // gone.
  bool Flush(Client& client);
  void Accept(int listener, int64_t nowUs);
  void Tell(const std::string& text) const;

  Notice notice;
  int listener = -1;
  int tcpListener = -1;
  size_t listenerAt = kNotPolled;
  size_t tcpListenerAt = kNotPolled;
  // Out of descriptors, accept leaves the connection waiting and the
  // listener ready: polled at once it would spin. Not polled until then.
  int64_t acceptAgainUs = INT64_MIN;
  bool toldNoDescriptors = false;
  std::string socketPath;
  // Which file is ours at socketPath, so that only it is removed.
  struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
  };
  FileId socketFile;
  bool stdinOpen = false;
  bool stdinWaiting = false;
  std::vector<Client> clients;  // the standard input, when read, among them
};

}  // namespace sim
