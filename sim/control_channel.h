// ControlChannel: where control commands come in: clients of a Unix stream
// socket, of a TCP socket on the loopback interface (for programs that have
// no Unix sockets, such as Win32 tests under Wine), and the standard input. Each line is
// one command; its answer goes back on the same connection (for the standard input: the
// standard output) as one line.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class ControlChannel {
 public:
  using Runner = std::function<std::string(const std::string& line)>;

  ControlChannel() = default;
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

  // Adds the channel's descriptors to `fds`; Service takes the same vector
  // after poll.
  void AddPollFds(std::vector<pollfd>& fds);
  void Service(const std::vector<pollfd>& fds, const Runner& run);

 private:
  struct Client {
    int in;
    int out;
    std::string pending;  // a line not yet complete
  };

  // False once the client has gone.
  bool Receive(Client& client, const Runner& run);

  void Accept(int listener);

  int listener = -1;
  int tcpListener = -1;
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
  size_t firstFd = 0;
};

}  // namespace sim
