// SerialLine: the transmitter's end of the serial line. Either a
// pseudo-terminal made here (the user opens its other end, directly or
// through a symbolic link) or a given terminal device, raw, at the active
// rate and parity. Non-blocking: reads and writes take what is there.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <string>

#include "transmitter/comm_settings.h"

namespace sim {

// Whether `userEnd` has the rate and the parity of `comm`, as far as a
// pseudo-terminal keeps them: none and even are one parity there.
bool LineStateMatches(const termios& userEnd, const CommSettings& comm);

class SerialLine {
 public:
  SerialLine() = default;
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  bool OpenPty(std::string& error);
  bool OpenTty(const std::string& path, const CommSettings& comm, std::string& error);
  // A terminal device gets the rate and parity; a pseudo-terminal has
  // neither, and keeps them only notionally.
  void Configure(const CommSettings& comm);
  // A symbolic link at `path` to the terminal the user opens; removed again
  // when the line closes, if it is still ours. Nothing of anyone else's is
  // replaced: a file, or a link to a terminal still there (another
  // simulator's), is refused with `error`; only a link that points nowhere
  // (left by a simulator that has ended) or one of ours gives way.
  bool Link(const std::string& path, std::string& error);

  // Whether requests sent now reach the transmitter at `comm`: a terminal
  // device is set to it; a pseudo-terminal's user end must be.
  bool UserEndAt(const CommSettings& comm) const;
  // The line goes away, as a USB adapter pulled out: the terminal is hung
  // up for its user and the link removed.
  void Close();
  // The same, with the link left in place, pointing nowhere.
  void HangUp();

  int Fd() const { return fd; }
  const std::string& DevicePath() const { return devicePath; }
  ssize_t Read(uint8_t* bytes, size_t count);
  ssize_t Write(const uint8_t* bytes, size_t count);

 private:
  int fd = -1;
  // The pseudo-terminal's user end, held open so that the line stays up
  // while no user has it open.
  int keeper = -1;
  bool isTty = false;
  std::string devicePath;
  std::string linkPath;
  // What our link points at now: the terminal, or the name of nowhere
  // that a hung-up line's link keeps.
  std::string linkTarget;
};

// Whether a link of ours may be made at `path`: true when nothing is there,
// or a link that points nowhere or at `ours`; else false with `why`.
bool LinkPlaceFree(const std::string& path, const std::string& ours, std::string& why);

}  // namespace sim
