// The file that `zv3 log --output` appends its lines to, so that a crash or
// a power cut loses at most the line being written: each line goes out
// whole with one write and is flushed to the device at once (lines that
// waited go out several to a write, each whole). A file that cannot be
// written for a while (a full disk, a removed folder, a folder without
// permission) does not stop the log: its lines wait in memory, in order,
// and go out once it can be written again; past the limit the oldest are
// dropped. An output that takes nothing for a while (a FIFO or a pipe whose
// reader stopped reading, a terminal paused with Ctrl-S) is such a file
// too: it holds up one write for kOutputStallMs, and is then only tried,
// without waiting, until it drains; a stop request ends a wait on it at
// once. A file that holds lines of another kind of log is not appended
// to: its first line is judged before the first write. A rotated log
// starts a new file each hour or day. The lines of a log without a file
// go to standard output the same way.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "log/log_rotation.h"
#include "log/trouble.h"
#include "platform/file_io.h"

// A day of readings at one a second.
constexpr size_t kDefaultHeldLines = 86400;

// Whether a file whose first line is `line` may take the log's lines;
// false with `why`, what it holds instead ("holds a text log...").
using FirstLineCheck = std::function<bool(const std::string& line, std::string& why)>;

class LogFile {
 public:
  // `header`: the first line of each file that is new or empty (the CSV
  // header), or empty for none; `tell` says a message (the program prints
  // it on standard error); `fits` judges a file that holds lines already
  // (none: any does).
  LogFile(std::string path, LogRotation rotation, std::string header, Tell tell,
          size_t heldLimit = kDefaultHeldLines, FirstLineCheck fits = nullptr);
  // On standard output, `header` before the first line of the run.
  struct ToStandardOutput {};
  LogFile(ToStandardOutput, std::string header, Tell tell, size_t heldLimit = kDefaultHeldLines);

  // At the start of the log: opens the file of `now`, so that one that
  // cannot be written, or holds another log, is refused before anything
  // is logged. False with `why`, one sentence.
  bool Open(std::chrono::system_clock::time_point now, std::string& why);

  // Appends `line` (its newline is added when it has none), which belongs
  // to the file of `when`, after whatever is still held.
  void Append(std::string line, std::chrono::system_clock::time_point when);
  // Tries again to write what is held; call it at every interval, with or
  // without a new line.
  void Retry();
  // At the end of the log: a last try, and what is still held told, for
  // it is lost.
  void Finish();

  // Lines waiting for the file, and lines dropped since the start.
  uint64_t Held() const { return held.size(); }
  uint64_t Dropped() const { return dropped; }

 private:
  struct Line {
    std::string path;  // the file it belongs to
    std::string text;
  };
  void Write();
  // Not written: with `why`, one sentence.
  AppendFile::Result WriteBatch(std::string& why);
  // Takes the first `bytes` of what went out, of the prefix and the first
  // `count` held lines, off what is still to write.
  void Consume(size_t bytes, size_t count);
  void DropOldest();
  // Opens the file of `path` unless it is open, with what must come before
  // its first line in `prefix` (the header, or the newline of a cut line).
  bool Ready(const std::string& path, std::string& why);

  std::string path;
  LogRotation rotation = LogRotation::kNone;
  std::string header;
  size_t heldLimit = kDefaultHeldLines;
  FirstLineCheck fits;
  bool standardOutput = false;
  bool headerWritten = false;  // on standard output, once a run
  std::string prefix;          // for the open file, until its first write
  bool frontCut = false;       // the first held line is its rest alone
  bool finishing = false;
  Trouble trouble;
  AppendFile file;
  std::deque<Line> held;
  uint64_t dropped = 0;
  uint64_t droppedInTrouble = 0;
};
