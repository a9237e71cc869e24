// Ctrl-C (natively also SIGTERM and SIGHUP) as a request to end the running
// command cleanly at its next check, rather than at once. Until
// CatchStopRequests, Ctrl-C ends the program as usual.
#pragma once

#include <cstdint>
#include <string>

// At start: a program that Windows started in a new process group ignores
// Ctrl-C otherwise. Nothing natively.
void AllowStopRequests();
// A signal that the program was started with ignored (a background job of
// a script ignores Ctrl-C, `nohup` the hang-up) stays ignored.
void CatchStopRequests();
bool StopRequested();
// What asked for the stop, as the user knows it: "Ctrl-C", "SIGTERM"; empty
// while none has been asked for.
std::string StopCause();
// Waits `ms` unless a stop is asked for before or meanwhile: then false,
// at once.
bool SleepUnlessStopped(uint32_t ms);

// Whether a write that may block (to a pipe nobody reads, a stalled disk)
// goes on. Natively the stop signal makes a blocked write(2) return, since
// its handler does not restart system calls.
#ifdef _WIN32
// While one lives, a synchronous write of the program's main thread that
// lasts longer than `stallMs` (no bound when negative), or a moment once a
// stop is asked for, is cancelled (CancelSynchronousIo): the write fails
// with ERROR_OPERATION_ABORTED. Only after CatchStopRequests.
class WriteInProgress {
 public:
  explicit WriteInProgress(int stallMs);
  ~WriteInProgress();
  WriteInProgress(const WriteInProgress&) = delete;
  WriteInProgress& operator=(const WriteInProgress&) = delete;
  // Whether it was cancelled for lasting longer than `stallMs`.
  bool Stalled() const;

 private:
  bool mine = false;  // of the main thread
};
#else
enum class WriteWait { kWritable, kTimedOut, kStopped };
// Waits at most `ms` (no bound when negative) for `fd` to take a write:
// kWritable as soon as it does, even after a stop; kStopped when a stop is
// asked for before or meanwhile and it takes nothing yet.
WriteWait WaitWritable(int fd, int ms);
#endif

// While a HeldGroup lives, requests go out that must not be cut apart,
// such as the sensor's range, table and code after their unlock. Nothing
// in it checks for a stop, so a stop asked for meanwhile is taken at the
// first check after it. A second stop meanwhile prints `notice` on
// standard error, once, and cuts nothing short. Groups do not nest.
class HeldGroup {
 public:
  explicit HeldGroup(const std::string& notice);
  ~HeldGroup();
  HeldGroup(const HeldGroup&) = delete;
  HeldGroup& operator=(const HeldGroup&) = delete;
};
