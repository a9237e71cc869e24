// SerialLine: the Line of a COM port (Win32) or a terminal (POSIX).
#pragma once

#include "link/serial_line_on.h"
#include "link/serial_port.h"

using SerialLine = SerialLineOn<SerialPort>;
