// The files on POSIX: write(2) and fdatasync(2), and rename(2), which
// replaces its target in one step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/file_io.h"
#include "link/port_error.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as any program's files

int Descriptor(intptr_t handle) { return int(handle); }

// Writes all of `text`: one call, unless the system takes less (a disk
// that fills up, a signal); false with `written`, what it took.
bool WriteAll(int fd, const std::string& text, size_t& written, int& error) {
  written = 0;
  while (written < text.size()) {
    const ssize_t done = write(fd, text.data() + written, text.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      error = errno;
      return false;
    }
    written += size_t(done);
  }
  return true;
}

// A terminal, a pipe or a device has nothing to flush.
bool Flush(int fd, int& error) {
  if (fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS) return true;
  error = errno;
  return false;
}

// Takes the last `written` bytes back off a regular file, so that a line
// the disk took only part of leaves no torn line behind.
void TakeBack(int fd, size_t written) {
  struct stat status;
  if (written == 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (ftruncate(fd, status.st_size - off_t(written)) != 0) return;  // what is there stays
}

}  // namespace

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& name, int& error) {
  Close();
  // Read too, for the last byte that End looks at, where the file lets us.
  constexpr int kAppend = O_APPEND | O_CREAT | O_CLOEXEC;
  int fd = open(name.c_str(), O_RDWR | kAppend, kNewFileMode);
  if (fd < 0 && errno == EACCES) fd = open(name.c_str(), O_WRONLY | kAppend, kNewFileMode);
  if (fd < 0) {
    error = errno;
    return false;
  }
  handle = fd;
  path = name;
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

bool AppendFile::AtItsPath() const {
  struct stat open, named;
  return fstat(Descriptor(handle), &open) == 0 && stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool AppendFile::Append(const std::string& text, int& error) {
  const int fd = Descriptor(handle);
  size_t written = 0;
  if (WriteAll(fd, text, written, error) && Flush(fd, error)) return true;
  TakeBack(fd, written);
  return false;
}

bool ReplaceFileContent(const std::string& path, const std::string& content, std::string& why,
                        FileForm) {
  const std::string temporary = TemporaryPathOf(path);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) {
    why = SystemErrorText(errno);
    return false;
  }
  size_t written = 0;
  int error = 0;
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
