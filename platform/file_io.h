// The files zv3 writes beside its output: a log that lines are appended
// to, and a file that is replaced whole. Text is given as UTF-8 with LF
// line ends; each platform writes it as its text files have it (natively
// as it is; on Win32 as a redirected standard output gets it, Windows-1250
// with CR LF). Paths are UTF-8 too (on Win32 given to the system as
// UTF-16). Errors are the system's codes (errno, or the Win32 error code),
// whose text SystemErrorText gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file kept open for appending, each text written through to the device
// before Append returns, so that what Append has accepted survives a crash
// or a power cut.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens `path` for appending, creating it when it is not there; false
  // with `error`. A FIFO is opened for writing alone, as a shell's `>>`
  // opens it: the open waits for a reader, and a reader that goes ends the
  // writer as a closed pipe on standard output does.
  bool Open(const std::string& path, int& error);
  // The program's standard output, named so in what is told: its lines
  // are not flushed to the device (it is the shell's file, not the log's).
  bool OpenStandardOutput(int& error);
  static constexpr char kStandardOutput[] = "standard output";
  void Close();
  bool IsOpen() const { return handle != kClosed; }
  const std::string& Path() const { return path; }

  // How the open file ends.
  enum class Ending {
    kEmpty,    // it holds nothing
    kNewline,  // its last line is whole
    kCut,      // its last line lacks its newline
  };
  bool End(Ending& ending, int& error);
  // The first line of the open file, without its line end, as UTF-8; false
  // when it cannot be read back whole (a file that may only be written, a
  // device, a first line longer than kFirstLineBytes or without its end).
  bool FirstLine(std::string& line) const;
  static constexpr size_t kFirstLineBytes = 4096;
  // Whether the open file is still the one its path names: natively a file
  // that was removed (with its folder) or moved away takes writes that
  // nobody will find.
  bool AtItsPath() const;
  enum class Result {
    kWritten,
    kFailed,   // with `error`
    kStalled,  // the output took nothing for `stallMs`
    kStopped,  // a stop was asked for while it took nothing
  };
  // Appends `text` with one write and flushes it to the device. A pipe, a
  // FIFO or a terminal takes it as it drains, waited for at most `stallMs`
  // while it takes nothing, and not at all once a stop is asked for. When
  // not all of it is there, `kept` is what stays in the output: none
  // where the system lets it be taken back (natively a regular file).
  Result Append(const std::string& text, int stallMs, size_t& kept, int& error);

 private:
  static constexpr intptr_t kClosed = -1;  // also Win32's INVALID_HANDLE_VALUE
  intptr_t handle = kClosed;               // a file descriptor, or a Win32 HANDLE
  std::string path;
  bool flushes = true;
};

// How content goes into a file: as the platform's text files have it, or
// byte for byte, for a format that has its own line ends and encoding.
enum class FileForm { kText, kExact };

// Replaces the file at `path` by one holding `content`, so that a reader
// finds either the old content or the new one, never a part: the content
// goes to a temporary file beside it, is flushed, and the temporary file is
// renamed over `path`. The temporary file has a name no one can guess and
// is made only where nothing is (O_EXCL, CREATE_NEW), so that a link put
// in its place cannot lead the content into another file; it gets the mode
// of the file it replaces, or that of a new file, and is removed when the
// replacement fails. False with `why`, the system's reason.
bool ReplaceFileContent(const std::string& path, const std::string& content, std::string& why,
                        FileForm form = FileForm::kText);

// Whether ReplaceFileContent can make its temporary file beside `path`
// (its folder is there and may be written); false with `why`.
bool CanReplaceFile(const std::string& path, std::string& why);
