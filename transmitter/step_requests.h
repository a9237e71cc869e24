// The requests that the sequences of transmitter_steps.h send, in their
// order, by function and register count: what tells a user how long a
// change keeps the line busy. A test holds them to the requests the
// sequences really send.
#pragma once

#include <cstdint>
#include <span>

#include "link/line_time.h"

// The unlock alone, which every guarded write follows.
std::span<const modbus::RequestShape> UnlockRequests();
// Unlock, the wiring write and the restart (ChangeWiring).
std::span<const modbus::RequestShape> WiringChangeRequests();
// Unlock, resistance range, coefficient table and code (ChangeSensor).
std::span<const modbus::RequestShape> SensorChangeRequests();
// Every read of ReadBack, the most it sends: the range is read only for a
// table that is in no catalogue entry.
std::span<const modbus::RequestShape> ReadBackRequests();
// The identity read, with which a restarted transmitter is found again.
std::span<const modbus::RequestShape> IdentityRequests();
// A write of one register: the filter, an address, a restart.
std::span<const modbus::RequestShape> SingleWriteRequests();

// The wire time of `requests` at `baudRate`, with t3.5 before every frame.
int64_t LineTimeUs(std::span<const modbus::RequestShape> requests, uint32_t baudRate);
