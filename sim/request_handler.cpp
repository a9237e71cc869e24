/*
 * Turns one received request frame into an Outcome: the parsed request, plus either a reply or the
 * reason there is none. Handle drives it: ParseRequest decodes the bytes, WhyDropped applies the
 * reasons for silence, and Answer chooses between Read, Write and Exception. Register contents
 * live in the model, while the faults state can swallow a request, force an exception, or delay
 * and corrupt a reply. Because some faults are used up as they act, the order of the checks
 * decides which requests consume them.
 */
#include "sim/request_handler.h"

namespace sim {

namespace {

// The four functions of the transmitter's register map.
bool Known(uint8_t function) { return modbus::FunctionName(function) != nullptr; }

// The end is computed in 32 bits: first 0xFFFF with count 2 ends at 0x10001 instead of wrapping to
// 1. A count of 0 covers nothing.
bool Covers(const Request& request, uint16_t reg) {
  return request.hasRange && reg >= request.first &&
         uint32_t(reg) < uint32_t(request.first) + request.count;
}

}  // namespace

const char* DropReasonName(DropReason reason) {
  switch (reason) {
    case DropReason::kNone: return "none";
    case DropReason::kRestarting: return "restarting";
    case DropReason::kSilenced: return "silenced";
    case DropReason::kMalformed: return "malformed";
    case DropReason::kBadCrc: return "bad-crc";
    case DropReason::kBroadcast: return "broadcast";
    case DropReason::kOtherSlave: return "other-slave";
    case DropReason::kRestart: return "restart";
    case DropReason::kOtherLine: return "other-line";
    case DropReason::kDropped: return "dropped";
    case DropReason::kMerged: return "merged";
  }
  return "unknown";
}

// Fills in as much as the bytes allow, so a dropped frame can still be described. Values are taken
// before the CRC has been checked; wellFormed is set only when the size matches the function
// exactly.
Request ParseRequest(const uint8_t* bytes, size_t size) {
  Request request;
  FrameReader reader(bytes, size);
  request.slave = reader.Byte();
  request.function = reader.Byte();
  request.hasFunction = reader.ok();
  if (!request.hasFunction || !Known(request.function)) return request;

  const uint16_t first = reader.Word();
  const uint16_t second = reader.Word();
  if (!reader.ok()) return request;
  request.first = first;
  request.hasRange = true;
  switch (request.function) {
    case modbus::kWriteSingleRegister:
      request.count = 1;
      request.values[0] = second;
      request.valueCount = 1;
      request.wellFormed = size == kFixedRequestSize;
      break;
    case modbus::kWriteMultipleRegisters: {
      request.count = second;
      request.byteCount = reader.Byte();
      if (!reader.ok()) break;
      // Stops short of the CRC and of the room in values. An odd byte count of 3 yields one word,
      // as the last data byte and the CRC leave only 3 bytes; Write then refuses the request.
      while (reader.Left() >= 2 + modbus::kCrcSize && request.valueCount < modbus::kMaxWriteCount &&
             2 * request.valueCount < request.byteCount) {
        request.values[request.valueCount++] = reader.Word();
      }
      request.wellFormed = size == kWriteMultipleHeaderSize + request.byteCount + modbus::kCrcSize;
      break;
    }
    default:
      request.count = second;
      request.wellFormed = size == kFixedRequestSize;
      break;
  }
  return request;
}

DropReason FrameDrop(const uint8_t* bytes, size_t size, const Request& request) {
  if (size < kMinFrameSize || size > kMaxFrameSize) return DropReason::kMalformed;
  if (!CrcIntact(bytes, size)) return DropReason::kBadCrc;
  if (request.slave == 0) return DropReason::kBroadcast;
  return DropReason::kNone;
}

// Restarting and silence come first, whatever the frame holds.
DropReason RequestHandler::WhyDropped(const uint8_t* bytes, size_t size, const Request& request,
                                      int64_t nowMs) {
  if (model.Restarting(nowMs)) return DropReason::kRestarting;
  if (faults.silent) return DropReason::kSilenced;
  const DropReason frame = FrameDrop(bytes, size, request);
  if (frame != DropReason::kNone) return frame;
  if (!model.AnswersAt(request.slave)) return DropReason::kOtherSlave;
  // Counted down only by intact frames for an address answered here: with 2 set, noise and other
  // slaves' traffic leave it at 2.
  if (faults.dropRequests > 0) {
    --faults.dropRequests;
    return DropReason::kDropped;
  }
  return DropReason::kNone;
}

Outcome RequestHandler::Handle(const uint8_t* bytes, size_t size, int64_t nowMs) {
  Outcome out;
  out.request = ParseRequest(bytes, size);
  out.drop = WhyDropped(bytes, size, out.request, nowMs);
  if (out.drop == DropReason::kNone) {
    model.BeginRequest();
    Answer(out, nowMs);
  }
  // Answer can also end in silence, for a malformed request or a restart, so drop is tested again.
  // Delay and corruption are then taken only by real replies, exceptions included.
  if (out.drop != DropReason::kNone) return out;

  out.delayMs = TakeReplyDelayMs(faults, out.marks);
  CorruptReply(faults, out.reply, out.marks);
  return out;
}

void RequestHandler::Answer(Outcome& out, int64_t nowMs) {
  const Request& request = out.request;
  // Must precede the wellFormed test: ParseRequest returns early for an unknown function, which
  // gets an exception, not silence.
  if (!Known(request.function)) return Exception(out, modbus::kIllegalFunction);
  if (!request.wellFormed) {
    out.drop = DropReason::kMalformed;
    return;
  }
  const bool write = request.function == modbus::kWriteSingleRegister ||
                     request.function == modbus::kWriteMultipleRegisters;
  // Decided before the model is touched, so a write refused here changes no register. A read of 4
  // registers from 8 is hit by an exceptionRegister of 8 to 11.
  if (faults.exceptionCode != 0 && Covers(request, faults.exceptionRegister) &&
      (write || !faults.exceptionWritesOnly)) {
    return Exception(out, faults.exceptionCode);
  }
  if (request.function == modbus::kReadHoldingRegisters ||
      request.function == modbus::kReadInputRegisters) {
    return Read(out, nowMs);
  }
  Write(out, nowMs);
}

void RequestHandler::Read(Outcome& out, int64_t nowMs) {
  const Request& request = out.request;
  if (request.count == 0 || request.count > modbus::kMaxReadCount) {
    return Exception(out, modbus::kIllegalDataValue);
  }
  const uint8_t exception =
      request.function == modbus::kReadInputRegisters
          ? model.ReadInputs(request.first, request.count, out.readWords, nowMs)
          : model.ReadHoldings(request.first, request.count, out.readWords);
  if (exception != modbus::kNoException) return Exception(out, exception);
  out.readCount = request.count;

  FrameWriter writer(out.reply);
  writer.Byte(request.slave);
  writer.Byte(request.function);
  // Bytes, not registers: 10 registers give 20.
  writer.Byte(uint8_t(2 * request.count));
  for (uint16_t i = 0; i < request.count; ++i)
    writer.Word(out.readWords[i]);
  writer.Crc();
}

void RequestHandler::Write(Outcome& out, int64_t nowMs) {
  const Request& request = out.request;
  // With the exact size already checked, this ensures that values holds count words: 2 registers
  // need a byte count of 4.
  if (request.function == modbus::kWriteMultipleRegisters &&
      (request.count == 0 || request.count > modbus::kMaxWriteCount ||
       request.byteCount != 2 * request.count)) {
    return Exception(out, modbus::kIllegalDataValue);
  }
  const WriteResult result =
      model.WriteHoldings(request.first, request.count, request.values, nowMs);
  if (result.exception != modbus::kNoException) return Exception(out, result.exception);
  // A write that triggers a restart gets no reply.
  if (result.restart) {
    out.drop = DropReason::kRestart;
    return;
  }
  // Function 6 echoes the request; function 16 repeats its first and count.
  FrameWriter writer(out.reply);
  writer.Byte(request.slave);
  writer.Byte(request.function);
  writer.Word(request.first);
  writer.Word(request.function == modbus::kWriteSingleRegister ? request.values[0] : request.count);
  writer.Crc();
}

void RequestHandler::Exception(Outcome& out, uint8_t code) {
  out.exception = code;
  FrameWriter writer(out.reply);
  writer.Byte(out.request.slave);
  // The function comes back with the exception bit set, so 0x03 returns as 0x83.
  writer.Byte(uint8_t(out.request.function | modbus::kExceptionBit));
  writer.Byte(code);
  writer.Crc();
}

}  // namespace sim
