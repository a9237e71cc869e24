// The simulator as a job of an interactive shell. A job in the background
// that reads its terminal is stopped (SIGTTIN), and with SIGTTIN ignored
// its read fails (EIO): the standard input is read only while the job has
// the terminal, and looked at again when the shell continues it (fg and bg
// send SIGCONT).
#pragma once

// Whether the process may read `fd` now: a terminal only while its
// foreground process group is the process's own; a terminal that is not
// its controlling one, or any other file, always.
bool MayReadNow(int fd);
