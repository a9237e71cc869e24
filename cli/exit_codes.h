// The exit codes of zv3, the same for every command.
#pragma once

constexpr int kExitOk = 0;
// The transmitter: no answer, not a ZV3, a refused write, a value that did
// not read back as written, a read that failed, no ZV3 found by the scan.
constexpr int kExitFailure = 1;
// A bad command line; nothing was sent.
constexpr int kExitUsage = 2;
// The port cannot be opened, or the MQTT broker refuses the gateway's
// login or certificate.
constexpr int kExitNoPort = 3;
// `set` failed after it had written part of its changes: the transmitter
// holds a mix of old and new settings (its read-back is printed).
constexpr int kExitPartlyWritten = 4;
// The scan was stopped by Ctrl-C before it found a ZV3.
constexpr int kExitStopped = 130;
