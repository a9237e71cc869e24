// RequestLog: one JSON line per frame received and per reply sent or frame
// dropped, flushed at once, so that tests and scripts can follow what the
// transmitter saw and did.
//
//   {"t":1.204518,"dir":"rx","slave":1,"function":6,"first":773,"count":1,
//    "values":[2],"hex":"01 06 03 05 00 02 .."}
//   {"t":1.204601,"dir":"tx","unit":1,"slave":1,"function":6,"first":773,
//    "count":1,"exception":4,"delay_ms":500,"faults":["late","bad-crc"],
//    "hex":"..."}
//   {"t":1.304777,"dir":"drop","reason":"silenced","unit":2,"slave":2,...}
//   {"t":1.404777,"dir":"drop","reason":"other-slave","slave":9,...}
//
// t is seconds since the simulator started. unit is the address of the
// unit that answered or dropped the frame, on the lines of a frame that
// reached one. slave and function appear when the frame has them, first
// and count when it has them (function 3, 4, 6 and 16), values for written
// values and for the words of a read reply. Drop reasons: restarting,
// silenced, malformed, bad-crc, broadcast, other-slave, restart,
// other-line, dropped, merged.
//
// A request that came over Modbus TCP is logged as a serial one, the unit
// id as its slave, with its transaction id; its hex is the TCP unit, and
// a reply of the gateway's own (exception 10 or 11) names no unit:
//
//   {"t":2.104518,"dir":"rx","slave":9,"function":4,"first":0,"count":7,
//    "transaction":17,"hex":"00 11 00 00 00 06 09 04 .."}
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/request_handler.h"

namespace sim {

std::string FormatReceived(double t, const uint8_t* bytes, size_t size, const Request& request);
// The reply as it goes out, after its delay.
std::string FormatReply(double t, const Outcome& outcome);
std::string FormatDrop(double t, const uint8_t* bytes, size_t size, const Outcome& outcome);

// The same of a request over Modbus TCP: `adu` as it came or went.
std::string FormatTcpReceived(double t, const std::vector<uint8_t>& adu, const Request& request,
                              uint16_t transaction);
std::string FormatTcpReply(double t, const Outcome& outcome, const std::vector<uint8_t>& adu,
                           uint16_t transaction);
std::string FormatTcpDrop(double t, const std::vector<uint8_t>& adu, const Outcome& outcome,
                          uint16_t transaction);

class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // A file path (appended to), or "-" for the standard output.
  bool Open(const std::string& path);
  void Write(const std::string& line);

 private:
  FILE* file = nullptr;
  bool owned = false;
};

}  // namespace sim
