// The files on POSIX: write(2) and fdatasync(2), mkostemp(3), and
// rename(2), which replaces its target in one step.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "link/port_error.h"
#include "platform/bounded_write.h"
#include "platform/file_calls.h"
#include "platform/file_io.h"

namespace {

constexpr mode_t kNewFileMode = 0666;       // less the umask, as any program's files
constexpr mode_t kReplacedFileMode = 0644;  // less the umask: a file others read
constexpr mode_t kPermissionBits = 0777;    // no set-id or sticky bit is carried over
// mkostemp's six random characters, after a dot.
constexpr char kTemporarySuffix[] = ".XXXXXX";

int Descriptor(intptr_t handle) { return int(handle); }

// Writes all of `text`: one call to a file, unless the system takes less
// (a disk that fills up, a signal); false with `written`, what it took.
bool WriteAll(int fd, const std::string& text, size_t& written, int& error) {
  const WriteEnd end = WriteBounded(fd, text.data(), text.size(), kOutputStallMs, written, error);
  if (end == WriteEnd::kStalled || end == WriteEnd::kStopped) error = EINTR;
  return end == WriteEnd::kDone;
}

// A terminal, a pipe or a device has nothing to flush.
bool Flush(int fd, int& error) {
  if (FileCallsInUse().Sync(fd) || errno == EINVAL || errno == EROFS) return true;
  error = errno;
  return false;
}

// Takes the last `written` bytes back off a regular file, so that a line
// the disk took only part of leaves no torn line behind; true when none of
// them stays. Only a file written at its end: elsewhere the next write
// would leave a hole.
bool TakeBack(int fd, size_t written) {
  struct stat status;
  if (written == 0) return true;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if ((fcntl(fd, F_GETFL) & O_APPEND) == 0) return false;
  return ftruncate(fd, status.st_size - off_t(written)) == 0;
}

// A FIFO or a terminal of the log's own is written as it drains, so that
// one that stalls holds up no write beyond its time.
void DontBlock(int fd) {
  struct stat status;
  if (fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)))
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& name, int& error) {
  Close();
  constexpr int kAppend = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
  struct stat status;
  const bool fifo = stat(name.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
  // Read too, for the lines that End and FirstLine look at, where the file
  // lets us.
  int fd = fifo ? -1 : open(name.c_str(), O_RDWR | kAppend, kNewFileMode);
  if (fd < 0 && (fifo || errno == EACCES))
    fd = open(name.c_str(), O_WRONLY | kAppend, kNewFileMode);
  if (fd < 0) {
    error = errno;
    return false;
  }
  DontBlock(fd);
  handle = fd;
  path = name;
  flushes = true;
  return true;
}

bool AppendFile::OpenStandardOutput(int& error) {
  Close();
  // Its own descriptor, which Close may close; its flags are the shell's,
  // shared with other programs, and stay as they are.
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return false;
  }
  handle = fd;
  path = kStandardOutput;
  flushes = false;
  return true;
}

void AppendFile::Close() {
  if (!IsOpen()) return;
  close(Descriptor(handle));
  handle = kClosed;
}

bool AppendFile::End(Ending& ending, int& error) {
  struct stat status;
  if (fstat(Descriptor(handle), &status) != 0) {
    error = errno;
    return false;
  }
  if (status.st_size == 0) {
    ending = Ending::kEmpty;
    return true;
  }
  char last = '\n';
  // A file that cannot be read back (write-only, a device) is taken as
  // whole lines.
  if (pread(Descriptor(handle), &last, 1, status.st_size - 1) != 1) last = '\n';
  ending = last == '\n' ? Ending::kNewline : Ending::kCut;
  return true;
}

bool AppendFile::FirstLine(std::string& line) const {
  char bytes[kFirstLineBytes];
  ssize_t read = -1;
  do {
    read = pread(Descriptor(handle), bytes, sizeof bytes, 0);
  } while (read < 0 && errno == EINTR);
  if (read <= 0) return false;
  const std::string text(bytes, size_t(read));
  const size_t end = text.find('\n');
  if (end == std::string::npos) return false;
  line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool AppendFile::AtItsPath() const {
  if (!flushes) return true;  // standard output has no path
  struct stat open, named;
  return fstat(Descriptor(handle), &open) == 0 && stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

AppendFile::Result AppendFile::Append(const std::string& text, int stallMs, size_t& kept,
                                      int& error) {
  const int fd = Descriptor(handle);
  size_t written = 0;
  Result result = Result::kFailed;
  switch (WriteBounded(fd, text.data(), text.size(), stallMs, written, error)) {
    case WriteEnd::kDone:
      if (!flushes || Flush(fd, error)) return Result::kWritten;
      break;
    case WriteEnd::kFailed: break;
    case WriteEnd::kStalled: result = Result::kStalled; break;
    case WriteEnd::kStopped: result = Result::kStopped; break;
  }
  kept = TakeBack(fd, written) ? 0 : written;
  return result;
}

namespace {

mode_t ProcessUmask() {
  // Read once, before any other thread could make a file meanwhile.
  static const mode_t mask = [] {
    const mode_t old = umask(0);
    umask(old);
    return old;
  }();
  return mask;
}

// What the replacement of `path` gets: the mode of the file it replaces,
// else what a new file gets.
mode_t ReplacementMode(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    return status.st_mode & kPermissionBits;
  return kReplacedFileMode & ~ProcessUmask();
}

// Makes the temporary file of `path` beside it: O_CREAT|O_EXCL|O_NOFOLLOW
// with a name of mkostemp's, never an existing file or a link. False with
// `error`.
bool MakeTemporary(const std::string& path, std::string& temporary, int& fd, int& error) {
  const std::string pattern = path + kTemporarySuffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = errno;
    return false;
  }
  temporary = name.data();
  return true;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, const std::string& content, std::string& why,
                        FileForm) {
  std::string temporary;
  int error = 0;
  int fd;
  if (!MakeTemporary(path, temporary, fd, error)) {
    why = SystemErrorText(error);
    return false;
  }
  // A file system without modes (FAT) keeps its own: the content matters.
  (void)fchmod(fd, ReplacementMode(path));
  size_t written = 0;
  bool done = WriteAll(fd, content, written, error) && Flush(fd, error);
  if (close(fd) != 0 && done) {
    error = errno;
    done = false;
  }
  if (done && std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    done = false;
  }
  if (done) return true;
  why = SystemErrorText(error);
  unlink(temporary.c_str());
  return false;
}

bool CanReplaceFile(const std::string& path, std::string& why) {
  std::string temporary;
  int error = 0;
  int fd;
  if (!MakeTemporary(path, temporary, fd, error)) {
    why = SystemErrorText(error);
    return false;
  }
  close(fd);
  unlink(temporary.c_str());
  return true;
}
