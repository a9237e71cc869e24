// Reading a whole file, named or beside the running program's executable,
// never more of it than a bound: a file named by mistake (a disk image, a
// device, a FIFO that never ends) is refused after its bound, before it
// takes the machine's memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum class FileRead { kRead, kAbsent, kFailed, kTooLarge };

constexpr size_t kMiB = size_t(1) << 20;
// A file of settings that a person writes or a program saves: a profile, a
// firmware file, a password file.
constexpr size_t kSettingsFileLimit = kMiB;

// "1 MiB", of a limit in whole MiB.
std::string LimitText(size_t limit);

// `why` is the system's reason when the file was not read, or for
// kTooLarge "it is larger than" the limit. At most `limit` + 1 bytes are
// read.
FileRead ReadWholeFile(const std::string& path, size_t limit, std::string& contents,
                       std::string& why);
// The file `name` in the executable's folder; `path` is its path in UTF-8,
// as shown to the user, whatever the outcome.
FileRead ReadFileBesideProgram(const char* name, size_t limit, std::string& path,
                               std::string& contents, std::string& why);

// The file at `path`, given in UTF-8, opened to be read byte for byte; null
// with errno. Natively the path is the bytes the system takes; on Win32 it
// goes to the system as UTF-16, so that a name the ANSI code page cannot
// spell is opened all the same.
std::FILE* OpenToRead(const std::string& path);

// The rest of an open file, up to `limit` bytes, which it closes; kFailed
// with `why` when a read fails (a folder, a device gone).
FileRead ReadAndClose(std::FILE* file, size_t limit, std::string& contents, std::string& why);
// kAbsent or kFailed for the `errno` of an open that failed, with `why`.
FileRead OpenFailure(int error, std::string& why);
