// The system's calls that put the bytes of zv3's files into them and flush
// them to the device: natively write(2) and fdatasync(2), on Win32
// WriteFile and FlushFileBuffers, and there also the calls that open,
// replace and remove the files. What a crash or a power cut leaves of the
// log rests on them alone (one write of each whole line, then its flush),
// and a replaced file on how its replacement is tried while a reader holds
// it, so the file layer makes them through this one place, where a test
// can put in its own calls that see each one and pass it on, or answer as
// Windows documents.
#pragma once

#include <cstddef>
#include <cstdint>

class FileCalls {
 public:
  virtual ~FileCalls() = default;
  // Writes up to `size` bytes at `data` to `handle` (a file descriptor, or
  // a Win32 HANDLE): how many it took, or -1 with the system's error left
  // where the system puts it (errno, GetLastError).
  virtual long Write(intptr_t handle, const char* data, size_t size);
  // Flushes what `handle` was given to its device; false with the system's
  // error left as Write leaves it.
  virtual bool Sync(intptr_t handle);
#ifdef _WIN32
  // CreateFileW: a HANDLE, or INVALID_HANDLE_VALUE with the error left to
  // GetLastError, as the calls below leave theirs.
  virtual intptr_t Open(const wchar_t* path, unsigned long access, unsigned long share,
                        unsigned long disposition, unsigned long attributes);
  // MoveFileExW over what is at `to`, written through.
  virtual bool Move(const wchar_t* from, const wchar_t* to);
  // ReplaceFileW without a backup.
  virtual bool Replace(const wchar_t* replaced, const wchar_t* replacement);
  virtual bool Remove(const wchar_t* path);  // DeleteFileW
  virtual void Pause(unsigned long ms);      // Sleep
#endif
};

// The calls in use: the system's, unless a test put in others.
FileCalls& FileCallsInUse();
// Puts `calls` in place, or the system's again for none; before any file
// is written, from the thread that writes them.
void UseFileCalls(FileCalls* calls);
