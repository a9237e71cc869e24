/*
 * Builds the log's JSON lines by appending to a string: Head opens the object, the Add functions
 * append members that each bring their own leading comma, and Tail closes it with the hex bytes.
 * Serial and TCP formatters share three line builders and differ only in the bytes they pass and
 * in whether a transaction id goes along. RequestLog then writes the finished text, so formatting
 * needs no open file.
 */
#include "sim/request_log.h"

#include <cinttypes>

#include "sim/control_commands.h"
#include "texts/hex_text.h"

namespace sim {

namespace {

// Leaves the object open for the members that follow. The fixed text and a two- to four-letter
// direction take at most 18 of the 64 bytes, the rest is for the time; snprintf would cut a longer
// text short.
std::string Head(double t, const char* direction) {
  char text[64];
  std::snprintf(text, sizeof text, "{\"t\":%.6f,\"dir\":\"%s\"", t, direction);
  return text;
}

// The key goes in unescaped, so it must be plain text.
void AddNumber(std::string& line, const char* key, long long value) {
  line += ",\"";
  line += key;
  line += "\":" + std::to_string(value);
}

// The unit the frame reached, when it reached one.
void AddUnit(std::string& line, const Outcome& outcome) {
  if (outcome.unit != 0) AddNumber(line, "unit", outcome.unit);
}

// Stops at the first part the frame lacks: without a function code even the slave is left out.
void AddRequest(std::string& line, const Request& request) {
  if (!request.hasFunction) return;
  AddNumber(line, "slave", request.slave);
  AddNumber(line, "function", request.function);
  if (!request.hasRange) return;
  AddNumber(line, "first", request.first);
  AddNumber(line, "count", request.count);
}

void AddValues(std::string& line, const uint16_t* values, size_t count) {
  line += ",\"values\":[";
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) line += ',';
    line += std::to_string(values[i]);
  }
  line += ']';
}

// The transaction is optional rather than 0 for none, so an id of 0 is still logged.
std::string Tail(std::string line, const uint8_t* bytes, size_t size,
                 std::optional<uint16_t> transaction = {}) {
  if (transaction) AddNumber(line, "transaction", *transaction);
  return line + ",\"hex\":\"" + HexBytes(bytes, size) + "\"}";
}

std::string ReceivedLine(double t, const uint8_t* bytes, size_t size, const Request& request,
                         std::optional<uint16_t> transaction) {
  std::string line = Head(t, "rx");
  AddRequest(line, request);
  if (request.valueCount > 0) AddValues(line, request.values, request.valueCount);
  return Tail(line, bytes, size, transaction);
}

// The bytes come separately from the outcome because over TCP the logged unit is not
// outcome.reply.
std::string ReplyLine(double t, const Outcome& outcome, const uint8_t* bytes, size_t size,
                      std::optional<uint16_t> transaction) {
  std::string line = Head(t, "tx");
  AddUnit(line, outcome);
  AddRequest(line, outcome.request);
  if (outcome.exception != 0) AddNumber(line, "exception", outcome.exception);
  if (outcome.readCount > 0) AddValues(line, outcome.readWords, outcome.readCount);
  if (outcome.delayMs > 0) AddNumber(line, "delay_ms", outcome.delayMs);
  std::string names;
  for (const ControlCommand& command : ControlCommands()) {
    // The null test must come first: a command without a mark has no member to look up. Names
    // follow the order of the command table, as in "late","bad-crc".
    if (command.mark == nullptr || !(outcome.marks.*command.mark)) continue;
    names += std::string(names.empty() ? "" : ",") + "\"" + command.logName + "\"";
  }
  if (!names.empty()) line += ",\"faults\":[" + names + "]";
  return Tail(line, bytes, size, transaction);
}

std::string DropLine(double t, const uint8_t* bytes, size_t size, const Outcome& outcome,
                     std::optional<uint16_t> transaction) {
  std::string line = Head(t, "drop");
  line += std::string(",\"reason\":\"") + DropReasonName(outcome.drop) + "\"";
  AddUnit(line, outcome);
  AddRequest(line, outcome.request);
  return Tail(line, bytes, size, transaction);
}

}  // namespace

std::string FormatReceived(double t, const uint8_t* bytes, size_t size, const Request& request) {
  return ReceivedLine(t, bytes, size, request, {});
}

std::string FormatReply(double t, const Outcome& outcome) {
  return ReplyLine(t, outcome, outcome.reply.bytes, outcome.reply.size, {});
}

std::string FormatDrop(double t, const uint8_t* bytes, size_t size, const Outcome& outcome) {
  return DropLine(t, bytes, size, outcome, {});
}

std::string FormatTcpReceived(double t, const std::vector<uint8_t>& adu, const Request& request,
                              uint16_t transaction) {
  return ReceivedLine(t, adu.data(), adu.size(), request, transaction);
}

std::string FormatTcpReply(double t, const Outcome& outcome, const std::vector<uint8_t>& adu,
                           uint16_t transaction) {
  return ReplyLine(t, outcome, adu.data(), adu.size(), transaction);
}

std::string FormatTcpDrop(double t, const std::vector<uint8_t>& adu, const Outcome& outcome,
                          uint16_t transaction) {
  return DropLine(t, adu.data(), adu.size(), outcome, transaction);
}

// Standard output is never owned, so it stays open for the rest of the program.
RequestLog::~RequestLog() {
  if (owned) std::fclose(file);
}

// After a failed open the file is null, and Write does nothing.
bool RequestLog::Open(const std::string& path) {
  if (path == "-") {
    file = stdout;
    return true;
  }
  file = std::fopen(path.c_str(), "a");
  owned = file != nullptr;
  return owned;
}

void RequestLog::Write(const std::string& line) {
  if (file == nullptr) return;
  std::fputs(line.c_str(), file);
  std::fputc('\n', file);
  std::fflush(file);
}

}  // namespace sim
