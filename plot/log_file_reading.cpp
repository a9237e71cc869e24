#include "plot/log_file_reading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "readings/log_lines.h"

namespace {

// The bytes read at a time.
constexpr size_t kPieceBytes = 64 * 1024;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

FileRead ReadLogFile(const std::string& path, LogContents& contents, std::string& why) {
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
  if (!file) return OpenFailure(errno, why);
  LogReading reading;
  LogLineSplitter lines([&reading](const LogLine& line) { return reading.Line(line); });
  const std::unique_ptr<char[]> piece(new char[kPieceBytes]);
  bool going = true;
  size_t count;
  while (going && (count = std::fread(piece.get(), 1, kPieceBytes, file.get())) > 0)
    going = lines.Take({piece.get(), count});
  if (going && std::ferror(file.get()) != 0) {
    why = std::strerror(errno);
    return FileRead::kFailed;
  }
  if (going) lines.Finish();
  contents = reading.Take();
  return FileRead::kRead;
}
