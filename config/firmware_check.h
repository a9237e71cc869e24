// The window tool's firmware file, zv3config.ini beside its executable,
// read at start before any window or port.
#pragma once

// Takes the file's codes for the program's transmitters and returns true;
// or shows what is wrong with it in a message box and returns false, and
// the tool must end.
bool TakeFirmwareFile();
