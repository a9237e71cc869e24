// Reading a whole file, named or beside the running program's executable.
#pragma once

#include <cstdio>
#include <string>

enum class FileRead { kRead, kAbsent, kFailed };

// `why` is the system's reason when the file was not read.
FileRead ReadWholeFile(const std::string& path, std::string& contents, std::string& why);
// The file `name` in the executable's folder; `path` is its path in UTF-8,
// as shown to the user, whatever the outcome.
FileRead ReadFileBesideProgram(const char* name, std::string& path, std::string& contents,
                               std::string& why);

// The rest of an open file, which it closes; kFailed with `why` when a read
// fails (a folder, a device gone).
FileRead ReadAndClose(std::FILE* file, std::string& contents, std::string& why);
// kAbsent or kFailed for the `errno` of an open that failed, with `why`.
FileRead OpenFailure(int error, std::string& why);
