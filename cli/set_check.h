// What `zv3 set` makes of its changes apart from sending them: their
// texts, the check of the read-back against what was written, and the
// settings the transmitter answers at after a restart. Pure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/set_options.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/transmitter_steps.h"

// Each change as "wiring Čtyřdrát", "filter 5 s", "baud rate 38400", ...,
// in the order they are written.
std::vector<std::string> ChangeTexts(const SetOptions& changes, const SensorCatalogue& catalogue);

// A sentence for each written value that reads back otherwise or could not
// be read back; none when everything reads back as written. The
// communication registers show a written value at once, before the
// restart that makes it take effect.
std::vector<std::string> ReadBackProblems(const SetOptions& written, const ReadBackValues& values,
                                          const SensorCatalogue& catalogue);

// What the transmitter holds of the settings `set` changes, as read back:
// "wiring Třídrát, sensor Pt 100 (3850), filter 2 s, address 9 (after
// restart), baud rate 19200, parity Even"; "not read" for a value that was
// not. A stored communication setting that differs from the one reached
// at takes effect at the next restart.
std::string HeldText(const ReadBackValues& values, const CommSettings& reached,
                     const SensorCatalogue& catalogue);

// The settings a restart leaves the transmitter at: each communication
// register that holds a valid value takes effect, the others stay as they
// are. No registers read: nothing changes.
CommSettings CommAfterRestart(const std::optional<CommRegisters>& registers,
                              const CommSettings& current);

// The communication registers after the changes are written, as a dry run
// takes them: the changed ones, and the others as `current` has them.
CommRegisters CommWritten(const SetOptions& changes, const CommSettings& current);
