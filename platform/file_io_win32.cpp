// The files on Win32: a handle with append access only, whose every write
// goes to the end of the file, FlushFileBuffers, and MoveFileExA, which
// replaces its target in one step. Paths are in the ANSI code page, as the
// program's arguments come.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define _CRT_RAND_S  // rand_s, from the system's random number generator
#include <stdlib.h>
#include <windows.h>

#include <cstdio>

#include "link/port_error.h"
#include "platform/bounded_write.h"
#include "platform/file_calls.h"
#include "platform/file_io.h"
#include "platform/file_text_win32.h"
#include "platform/stop_request.h"

namespace {

// A reader that has the file open without FILE_SHARE_DELETE holds off its
// replacement for as long as it reads; so many tries, so far apart.
constexpr int kReplaceTries = 5;
constexpr DWORD kReplaceTryMs = 10;
// A temporary name taken meanwhile is tried again with another, so often.
constexpr int kTemporaryTries = 16;

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A write that a stop or a stall cancels (WriteInProgress) may have put
// part of it into a pipe: the rest is not written again.
WriteEnd WriteAll(HANDLE handle, const std::string& bytes, int stallMs, int& error) {
  WriteInProgress writing(stallMs);
  size_t written = 0;
  while (written < bytes.size()) {
    const long done = FileCallsInUse().Write(reinterpret_cast<intptr_t>(handle),
                                             bytes.data() + written, bytes.size() - written);
    if (done < 0) {
      error = int(GetLastError());
      if (error == ERROR_OPERATION_ABORTED && StopRequested()) return WriteEnd::kStopped;
      if (error == ERROR_OPERATION_ABORTED && writing.Stalled()) return WriteEnd::kStalled;
      return WriteEnd::kFailed;
    }
    if (done == 0) {  // taken, but nothing written
      error = ERROR_WRITE_FAULT;
      return WriteEnd::kFailed;
    }
    written += size_t(done);
  }
  return WriteEnd::kDone;
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != FALSE;
}

bool Flush(HANDLE handle, int& error) {
  // A device such as NUL has nothing to flush either; Wine refuses it.
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;
  if (FileCallsInUse().Sync(reinterpret_cast<intptr_t>(handle))) return true;
  // A console or a pipe has nothing to flush.
  const DWORD code = GetLastError();
  if (code == ERROR_INVALID_HANDLE || code == ERROR_INVALID_FUNCTION) return true;
  error = int(code);
  return false;
}

// Makes the temporary file of `path` beside it, with CREATE_NEW and a
// random name: never a file or a link that is there already. False with
// `error`.
bool MakeTemporary(const std::string& path, std::string& temporary, HANDLE& file, int& error) {
  for (int tries = 0; tries < kTemporaryTries; ++tries) {
    unsigned int high = 0, low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) {
      error = ERROR_GEN_FAILURE;
      return false;
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", high, low);
    temporary = path + suffix;
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return true;
    const DWORD code = GetLastError();
    error = int(code);
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  return false;
}

bool IsBusy(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION; }

bool MoveOver(const std::string& from, const std::string& to, int& error) {
  for (int tries = 1;; ++tries) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD code = GetLastError();
    if (!IsBusy(code) || tries == kReplaceTries) {
      error = int(code);
      return false;
    }
    Sleep(kReplaceTryMs);
  }
}

}  // namespace

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& name, int& error) {
  Close();
  // Without FILE_WRITE_DATA every write appends; other programs may read
  // the log meanwhile, but neither write it nor remove it.
  const HANDLE opened = CreateFileA(name.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    error = int(GetLastError());
    return false;
  }
  handle = reinterpret_cast<intptr_t>(opened);
  path = name;
  flushes = true;
  return true;
}

bool AppendFile::OpenStandardOutput(int& error) {
  Close();
  HANDLE own = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(),
                       &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    error = int(GetLastError());
    return false;
  }
  handle = reinterpret_cast<intptr_t>(own);
  path = kStandardOutput;
  flushes = false;
  return true;
}

void AppendFile::Close() {
  if (!IsOpen()) return;
  CloseHandle(Handle(handle));
  handle = kClosed;
}

bool AppendFile::End(Ending& ending, int& error) {
  // A device or a pipe starts afresh with every opening, as an empty file.
  if (GetFileType(Handle(handle)) != FILE_TYPE_DISK) {
    ending = Ending::kEmpty;
    return true;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(handle), &size)) {
    error = int(GetLastError());
    return false;
  }
  if (size.QuadPart == 0) {
    ending = Ending::kEmpty;
    return true;
  }
  const uint64_t at = uint64_t(size.QuadPart) - 1;
  OVERLAPPED last = {};
  last.Offset = DWORD(at);
  last.OffsetHigh = DWORD(at >> 32);
  char byte = '\n';
  DWORD read = 0;
  // A file that cannot be read back is taken as whole lines.
  if (!ReadFile(Handle(handle), &byte, 1, &read, &last) || read != 1) byte = '\n';
  ending = byte == '\n' ? Ending::kNewline : Ending::kCut;
  return true;
}

bool AppendFile::FirstLine(std::string& line) const {
  char bytes[kFirstLineBytes];
  OVERLAPPED first = {};
  DWORD read = 0;
  if (!ReadFile(Handle(handle), bytes, sizeof bytes, &read, &first) || read == 0) return false;
  const std::string text(bytes, read);
  const size_t end = text.find('\n');
  if (end == std::string::npos) return false;
  line = Utf8OfFileText(text.substr(0, end));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The log is opened without FILE_SHARE_DELETE: it cannot go while it is open.
bool AppendFile::AtItsPath() const { return true; }

// A handle with append access alone cannot cut the file back; a full disk
// fails the write as a whole (ERROR_DISK_FULL). What a cancelled write put
// into a pipe is not known: none of it is taken as kept. A console window
// (standard output) gets UTF-16.
AppendFile::Result AppendFile::Append(const std::string& text, int stallMs, size_t& kept,
                                      int& error) {
  kept = 0;
  if (!flushes && IsConsole(Handle(handle))) {
    WriteInProgress writing(stallMs);
    const std::wstring wide = WideText(text);
    DWORD done = 0;
    if (WriteConsoleW(Handle(handle), wide.data(), DWORD(wide.size()), &done, nullptr))
      return Result::kWritten;
    error = int(GetLastError());
    return StopRequested() ? Result::kStopped : Result::kFailed;
  }
  switch (WriteAll(Handle(handle), FileText(text), stallMs, error)) {
    case WriteEnd::kDone:
      if (!flushes || Flush(Handle(handle), error)) return Result::kWritten;
      return Result::kFailed;
    case WriteEnd::kFailed: break;
    case WriteEnd::kStalled: return Result::kStalled;
    case WriteEnd::kStopped: return Result::kStopped;
  }
  return Result::kFailed;
}

bool ReplaceFileContent(const std::string& path, const std::string& content, std::string& why,
                        FileForm form) {
  std::string temporary;
  int error = 0;
  HANDLE file;
  if (!MakeTemporary(path, temporary, file, error)) {
    why = SystemErrorText(error);
    return false;
  }
  const bool written = WriteAll(file, form == FileForm::kText ? FileText(content) : content,
                                kOutputStallMs, error) == WriteEnd::kDone &&
                       Flush(file, error);
  CloseHandle(file);
  if (written && MoveOver(temporary, path, error)) return true;
  why = SystemErrorText(error);
  DeleteFileA(temporary.c_str());
  return false;
}

bool CanReplaceFile(const std::string& path, std::string& why) {
  std::string temporary;
  int error = 0;
  HANDLE file;
  if (!MakeTemporary(path, temporary, file, error)) {
    why = SystemErrorText(error);
    return false;
  }
  CloseHandle(file);
  DeleteFileA(temporary.c_str());
  return true;
}
