// The window tool's settings file, zv3config.ini beside its executable,
// read at start before any window or port: the firmware codes, and the
// named lines of [lines] for the port box.
#pragma once

#include <vector>

#include "firmware/line_entries.h"

// Takes the file's codes for the program's transmitters and its named
// lines into `lines`, and returns true; an entry it leaves out is told in
// a message box, and the tool goes on. Or shows what is wrong with the
// file in a message box and returns false, and the tool must end.
bool TakeSettingsFile(std::vector<LineEntry>& lines);
