// The report of `zv3 info`: what a read-back found, as aligned text lines
// or as a JSON object, both in the window tool's value texts. Pure.
//
// A value whose read failed shows "not read" (JSON: null, and its key in
// "not_read"); a register value outside the window tool's lists shows
// "invalid (N)" (JSON: null, and the register value under "invalid"). A
// communication setting that differs from the one in effect, the one the
// transmitter was reached at, is stored for the next restart, and says so. JSON carries the
// numbers beside the names (wires, sensor code, parity letter), and each
// measured value's flag (missed, fault, nan) beside its number.
//
// A custom table (one in no catalogue entry) is told by the curve fitted
// back from it over its range, and by how far it is from the nearest
// catalogue type: a matched sensor shows as its R0, A and B. The JSON's
// "matched_curve" is what zv3 set --from writes back.
#pragma once

#include <string>
#include <vector>

#include "transmitter/comm_settings.h"
#include "transmitter/transmitter_steps.h"

struct InfoSubject {
  std::string port;
  std::string identity;  // as IdentityText gives it
  CommSettings reached = kDefaultCommSettings;
  // The line runs at the rate and parity it was reached at, so they are
  // the transmitter's in effect. Not over a pseudo-terminal: a stored rate
  // or parity other than those reached at is then no sign of a restart to
  // come.
  bool reachedIsInEffect = true;
  // The catalogue against which a custom table is recognised; none: it
  // is not.
  const SensorCatalogue* catalogue = nullptr;
};

std::string InfoText(const InfoSubject& subject, const ReadBackValues& values);
// With `error`, the report ends with it and the exit status, as every
// JSON report of a failure does.
std::string InfoJson(const InfoSubject& subject, const ReadBackValues& values,
                     const std::string& error = "", int exitCode = 0);
// The same object as InfoJson's without a failure, on one line without a
// line end, as an MQTT payload is.
std::string InfoJsonLine(const InfoSubject& subject, const ReadBackValues& values);

// The JSON keys of the values whose read failed, in report order.
std::vector<std::string> NotRead(const ReadBackValues& values);

// Whether `key` is one of the members InfoJson writes.
bool IsInfoKey(const std::string& key);
