// Ctrl-C (natively also SIGTERM) as a request to end the running command
// cleanly at its next check, rather than at once. Until
// CatchStopRequests, Ctrl-C ends the program as usual.
#pragma once

#include <cstdint>

// At start: a program that Windows started in a new process group ignores
// Ctrl-C otherwise. Nothing natively.
void AllowStopRequests();
void CatchStopRequests();
bool StopRequested();
// Waits `ms` unless a stop is asked for before or meanwhile: then false,
// at once.
bool SleepUnlessStopped(uint32_t ms);
