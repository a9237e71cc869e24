/*
 * Feeds a log to its reader in pieces of bounded size. ReadLogFile sends each piece through a
 * LogLineSplitter, whose lines go to a LogReading that was given the sink. It stops at the end of
 * the input, at maxBytes or once Take returns false, and fills `contents` only when no read
 * failed.
 */
#include "plot/log_file_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/program_file.h"
#include "plot/plot_series.h"
#include "readings/log_lines.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The bytes read at a time.
constexpr size_t kPieceBytes = 64 * 1024;

struct CloseFile {
  bool standardInput = false;
  void operator()(std::FILE* file) const {
    // Standard input belongs to the process and stays open.
    if (!standardInput) std::fclose(file);
  }
};

std::unique_ptr<std::FILE, CloseFile> Open(const std::string& path) {
  if (path != kStandardInput) return {OpenToRead(path), CloseFile{}};
#ifdef _WIN32
  // Bytes as the log has them, not text with its CR LF made LF.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return {stdin, CloseFile{true}};
}

}  // namespace

FileRead ReadLogFile(const std::string& path, const LoggedReadingSink& sink, LogFileRead& read,
                     LogContents& contents, std::string& why) {
  const std::unique_ptr<std::FILE, CloseFile> file = Open(path);
  if (!file) return OpenFailure(errno, why);
  LogReading reading(sink);
  LogLineSplitter lines([&reading](const LogLine& line) { return reading.Line(line); });
  const std::unique_ptr<char[]> piece(new char[kPieceBytes]);
  bool going = true;
  read.bytes = 0;
  size_t count = 0;
  while (going && read.bytes < read.maxBytes) {
    // With maxBytes 100000, full reads ask for 65536 bytes, then 34464.
    const size_t want = size_t(std::min<uint64_t>(kPieceBytes, read.maxBytes - read.bytes));
    if ((count = std::fread(piece.get(), 1, want, file.get())) == 0) break;
    read.bytes += count;
    going = lines.Take({piece.get(), count});
  }
  // fread gives 0 at the end of the input as well as on an error; ferror tells them apart.
  if (going && std::ferror(file.get()) != 0) {
    why = std::strerror(errno);
    return FileRead::kFailed;
  }
  if (going) lines.Finish();
  contents = reading.Take();
  return FileRead::kRead;
}
