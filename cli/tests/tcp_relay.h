// TcpRelay: a loopback port that the test holds for its whole life and that
// passes each connection on to another port, the broker's own, which may
// change from one start of the broker to the next. Clients keep one address
// however often the broker behind it is restarted, and nothing else on the
// machine can take that address while the broker is away.
//
// While closed, a connection to the port is refused, as to a broker that is
// not running. While holding, what clients send is kept back instead of
// passed on: a message sent then has left its sender but not reached the
// broker, as on a line that has stalled; a cut then loses it with the
// connections, as a loss of the line would.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TcpRelay {
 public:
  TcpRelay();
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  bool ok() const { return holder >= 0; }
  int port() const { return port_; }
  // Connections from now on go to `target` on the loopback interface, and
  // are taken; existing ones stay as they are.
  void Open(int target);
  // Connections from now on are refused; existing ones stay.
  void Close();
  // What clients send from now on is kept back, until a cut.
  void Hold();
  // The bytes kept back since the hold began.
  std::string Held();
  // Ends every connection at once, and the hold; what was kept back is lost.
  void Cut();

 private:
  struct Pair {
    int client = -1;
    int server = -1;
    std::string toServer, toClient;  // read, not written yet
  };
  // The state the test asks for; Change waits until the relay's thread has
  // taken it.
  struct Wanted {
    int target = 0;  // 0: closed
    bool holding = false;
    bool cut = false;
    bool stop = false;
  };
  void Change(const std::function<void(Wanted&)>& change);
  void Run();
  // On the relay's thread: takes what is wanted; false to end.
  bool TakeWanted();
  void Accept();
  // Moves what can be moved between the two ends; false when either has gone.
  bool Pass(Pair& pair, short clientEvents, short serverEvents);
  // Passes on what it can of what is left (a refusal that the broker sent
  // as it hung up), then closes both ends.
  void End(Pair& pair);

  int holder = -1;  // keeps the port bound, listening or not
  int wake[2] = {-1, -1};
  int port_ = 0;

  std::mutex mutex;
  std::condition_variable taken;
  Wanted wanted;
  unsigned asked = 0, done = 0;  // changes asked for, and taken
  std::string held;

  // The relay's thread only.
  Wanted now;
  int listener = -1;  // bound to the same port while open
  std::vector<Pair> pairs;
  std::thread thread;
};
