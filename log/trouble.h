// A file that zv3 cannot write for a while: told once when it begins, with
// the system's reason, and once when it is over, however many tries fail
// in between.
#pragma once

#include <functional>
#include <string>
#include <utility>

// Says one message (the program prints it on standard error).
using Tell = std::function<void(const std::string& message)>;

class Trouble {
 public:
  explicit Trouble(Tell tell) : tell(std::move(tell)) {}

  // A try failed; `message` is told unless the trouble is already told.
  void Failed(const std::string& message) {
    if (!ongoing) tell(message);
    ongoing = true;
  }
  // A try worked; `message` is told when it ends a trouble.
  void Worked(const std::string& message) {
    if (ongoing) tell(message);
    ongoing = false;
  }
  bool Ongoing() const { return ongoing; }
  // Something else to say about it.
  void Say(const std::string& message) const { tell(message); }

 private:
  Tell tell;
  bool ongoing = false;
};
