#include "sim/terminal_job.h"

#include <unistd.h>

bool MayReadNow(int fd) {
  // -1 (ENOTTY) for a file or a terminal of another session: no job control.
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}
