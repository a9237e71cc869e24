// What the window tool says, in Czech, about its named lines: the entries
// of [lines] it left out, and a line behind the network that it could not
// connect. UTF-8, as the names and the file's path come; shown through the
// wide API, as the firmware file's messages are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/line_entries.h"
#include "link/port_error.h"

// Why a text names no line, in Czech: "tcp:// potřebuje port; zadejte
// tcp://HOST:PORT".
std::string LineRefusalMessage(const LineAddressRefusal& refusal);

// The entries of the file at `path` that are not in the port box, each
// with its line and why; the tool goes on with the others.
std::string LineEntriesMessage(const std::string& path,
                               const std::vector<LineEntryProblem>& problems);

// The line `name` at `address` did not connect: its URL, its host, and why
// (`systemText` for an error the system words itself).
std::string ConnectFailureMessage(const std::string& name, const LineAddress& address,
                                  const PortError& error, uint32_t connectTimeoutMs,
                                  const std::string& systemText);
