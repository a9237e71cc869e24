// The files on Win32: a handle with write access (FlushFileBuffers asks
// for GENERIC_WRITE) whose every text goes to the end of the file, and
// MoveFileExW, which replaces its target in one step. Paths are UTF-8 in
// the program and UTF-16 at the system's calls, so that any name the file
// system takes is opened as it is spelled.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define _CRT_RAND_S  // rand_s, from the system's random number generator
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "link/port_error.h"
#include "platform/bounded_write.h"
#include "platform/file_calls.h"
#include "platform/file_io.h"
#include "platform/file_text_win32.h"
#include "platform/stop_request.h"

namespace {

// A reader that has the file open without FILE_SHARE_DELETE holds off its
// replacement for as long as it reads, and a virus scanner that opens the
// new file for a moment holds off its rename: tried again after pauses that
// double from the first, for so long in all.
constexpr DWORD kFirstPauseMs = 10;
constexpr DWORD kBusyMs = 2000;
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
bool MakeTemporary(const std::wstring& path, std::wstring& temporary, HANDLE& file, int& error) {
  for (int tries = 0; tries < kTemporaryTries; ++tries) {
    unsigned int high = 0, low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) {
      error = ERROR_GEN_FAILURE;
      return false;
    }
    wchar_t suffix[24];
    std::swprintf(suffix, sizeof suffix / sizeof *suffix, L".%08x%08x", high, low);
    temporary = path + suffix;
    file = Handle(FileCallsInUse().Open(temporary.c_str(), GENERIC_WRITE, 0, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL));
    if (file != INVALID_HANDLE_VALUE) return true;
    const DWORD code = GetLastError();
    error = int(code);
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  return false;
}

// A pipe or a device has no end to go to.
bool ToEnd(HANDLE handle, int& error) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;
  const LARGE_INTEGER none = {};
  if (SetFilePointerEx(handle, none, nullptr, FILE_END)) return true;
  error = int(GetLastError());
  return false;
}

bool IsBusy(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION; }

// A folder where the file would be refuses its rename as a reader does,
// but no wait mends it.
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether every program that has the file open lets it be deleted, as
// ReplaceFileW needs: an open for deletion alone, which shares all, fails
// with ERROR_SHARING_VIOLATION while one does not (and for a folder).
bool AllowsDeletion(const std::wstring& path) {
  const HANDLE file = Handle(FileCallsInUse().Open(
      path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL));
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The rename, tried again while the file or the new one is busy; then
// ReplaceFileW, which moves the old file away before the new one takes its
// name, and so gets past a reader that allows the old one's deletion (and
// only then is tried). What is told when both fail is why the rename
// failed: the reader.
bool MoveOverWaiting(const std::wstring& from, const std::wstring& to, DWORD waitMs, int& error) {
  FileCalls& calls = FileCallsInUse();
  DWORD paused = 0;
  for (DWORD pause = kFirstPauseMs;; pause *= 2) {
    if (calls.Move(from.c_str(), to.c_str())) return true;
    const DWORD code = GetLastError();
    error = int(code);
    if (!IsBusy(code) || IsFolder(to)) return false;
    if (paused == waitMs) break;
    const DWORD next = std::min(pause, waitMs - paused);
    calls.Pause(next);
    paused += next;
  }
  if (!AllowsDeletion(to)) return false;
  if (calls.Replace(to.c_str(), from.c_str())) return true;
  // Without a backup this leaves no file at `to`, and the new one under its
  // own name: it is given the name once more.
  if (GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT) return false;
  if (calls.Move(from.c_str(), to.c_str())) return true;
  error = int(GetLastError());
  return false;
}

// A reader that held a file through the whole wait is one that keeps it
// open, such as a viewer: the next replacements are tried once each, not
// waited for, so that the log's rounds keep their time, until one gets
// through.
bool MoveOver(const std::wstring& from, const std::wstring& to, int& error) {
  static SRWLOCK guard = SRWLOCK_INIT;
  static std::set<std::wstring> held;
  AcquireSRWLockExclusive(&guard);
  const bool wasHeld = held.count(to) != 0;
  ReleaseSRWLockExclusive(&guard);
  const bool moved = MoveOverWaiting(from, to, wasHeld ? 0 : kBusyMs, error);
  const bool busy = !moved && IsBusy(DWORD(error)) && !IsFolder(to);
  AcquireSRWLockExclusive(&guard);
  if (busy) {
    held.insert(to);
  } else {
    held.erase(to);
  }
  ReleaseSRWLockExclusive(&guard);
  return moved;
}

}  // namespace

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& name, int& error) {
  Close();
  // Other programs may read the log meanwhile, but neither write it nor
  // remove it: this handle is its only writer, and every text goes to its
  // end (Append).
  const HANDLE opened =
      Handle(FileCallsInUse().Open(WideText(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL));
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

// Reading the file back (End, FirstLine) moves the handle's position, so a
// file's text is put at its end each time; a full disk fails the write as a
// whole (ERROR_DISK_FULL). What a cancelled write put into a pipe is not
// known: none of it is taken as kept. A console window (standard output)
// gets UTF-16.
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
  if (flushes && !ToEnd(Handle(handle), error)) return Result::kFailed;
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
  const std::wstring wide = WideText(path);
  std::wstring temporary;
  int error = 0;
  HANDLE file;
  if (!MakeTemporary(wide, temporary, file, error)) {
    why = SystemErrorText(error);
    return false;
  }
  const bool written = WriteAll(file, form == FileForm::kText ? FileText(content) : content,
                                kOutputStallMs, error) == WriteEnd::kDone &&
                       Flush(file, error);
  CloseHandle(file);
  if (written && MoveOver(temporary, wide, error)) return true;
  why = SystemErrorText(error);
  FileCallsInUse().Remove(temporary.c_str());
  return false;
}

bool CanReplaceFile(const std::string& path, std::string& why) {
  std::wstring temporary;
  int error = 0;
  HANDLE file;
  if (!MakeTemporary(WideText(path), temporary, file, error)) {
    why = SystemErrorText(error);
    return false;
  }
  CloseHandle(file);
  FileCallsInUse().Remove(temporary.c_str());
  return true;
}
