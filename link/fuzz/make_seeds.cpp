// Writes the seed corpus of modbus_master_fuzz into the folder given:
//   modbus_master_fuzz_seeds link/fuzz/corpus
// Replies as a slave gives them, whole, in pieces, refused and broken, and
// replies to other requests.
#include <string>
#include <vector>

#include "link/fuzz/master_fuzz_input.h"
#include "tests/support/seed_files.h"

namespace {

using master_fuzz::Exchange;
using master_fuzz::Kind;

constexpr uint8_t kSlave = 0x11;

// Consecutive values from 0x4100, so no two registers of a reply are equal: a count of 3 gives
// 0x4100, 0x4101 and 0x4102.
std::vector<uint16_t> Words(uint16_t count) {
  std::vector<uint16_t> words(count);
  for (uint16_t i = 0; i < count; ++i)
    words[i] = uint16_t(0x4100 + i);
  return words;
}

Bytes Read(uint8_t function, uint16_t count) { return ReadReply(kSlave, function, Words(count)); }

// Both write replies share this layout: the register address 0x0310, then `second`, high byte
// first. For a single write that is the value, for a multiple write the number of registers, so 20
// becomes 00 14.
Bytes WriteEcho(uint8_t function, uint16_t second) {
  return WithCrc({kSlave, function, 0x03, 0x10, uint8_t(second >> 8), uint8_t(second & 0xFF)});
}

// The exception bit marks the function as refused, so 0x03 comes back as 0x83, followed by the
// exception code in place of data.
Bytes Exception(uint8_t function, uint8_t code) {
  return WithCrc({kSlave, uint8_t(function | modbus::kExceptionBit), code});
}

// Flips one bit of the last byte, which belongs to the CRC, so the content stays intact and only
// the check fails. The frame must not be empty; it is a copy, so the caller's stays whole.
Bytes Corrupt(Bytes frame) {
  frame.back() ^= 0x01;
  return frame;
}

// The frame cut at `from` into two batches.
std::vector<Bytes> Split(const Bytes& frame, size_t from) {
  // `from` must not exceed the frame's size. A cut at 2 falls before a read reply's byte count; a
  // cut at 5 in a write echo parts the two bytes of the register count.
  return {Bytes(frame.begin(), frame.begin() + from), Bytes(frame.begin() + from, frame.end())};
}

// `count` must not exceed the frame's size.
Bytes Head(const Bytes& frame, size_t count) { return Bytes(frame.begin(), frame.begin() + count); }

Bytes Concat(Bytes frame, const Bytes& more) {
  frame.insert(frame.end(), more.begin(), more.end());
  return frame;
}

// The exchange with the master's echo on, or the adapter echoing, and the
// caller's pause before it.
Exchange With(Exchange exchange, bool echo, bool adapterEchoes, uint8_t pauseEighths = 0) {
  exchange.echo = echo;
  exchange.adapterEchoes = adapterEchoes;
  // Has to stay below 16, as EncodeInput puts it into the upper four bits of the mode byte; 8 is
  // exactly t3.5, 7 just under it.
  exchange.pauseEighths = pauseEighths;
  return exchange;
}

}  // namespace

int main(int argc, char** argv) {
  const uint8_t in = modbus::kReadInputRegisters, hold = modbus::kReadHoldingRegisters;
  const uint8_t single = modbus::kWriteSingleRegister, multiple = modbus::kWriteMultipleRegisters;
  const Bytes measurement = Read(in, 4);
  const struct {
    const char* name;
    std::vector<Exchange> exchanges;
  } seeds[] = {
      {"read-input-4", {{Kind::kReadInput, 4, {measurement}}}},
      {"read-input-1", {{Kind::kReadInput, 1, {Read(in, 1)}}}},
      {"read-input-0", {{Kind::kReadInput, 0, {Read(in, 0)}}}},
      {"read-holding-20-in-pieces", {{Kind::kReadHolding, 20, Split(Read(hold, 20), 2)}}},
      {"read-holding-125", {{Kind::kReadHolding, 125, {Read(hold, 125)}}}},
      {"read-holding-126-refused", {{Kind::kReadHolding, 126, {Read(hold, 125)}}}},
      {"read-exception", {{Kind::kReadHolding, 20, {Exception(hold, 2)}}}},
      {"read-bad-crc", {{Kind::kReadInput, 4, {Corrupt(measurement)}}}},
      {"read-truncated", {{Kind::kReadInput, 4, {Head(measurement, 9)}}}},
      {"read-header-only", {{Kind::kReadInput, 4, {Head(measurement, 3)}}}},
      {"write-single", {{Kind::kWriteSingle, 1, {WriteEcho(single, 0x8001)}}}},
      {"write-single-exception", {{Kind::kWriteSingle, 1, {Exception(single, 3)}}}},
      {"write-multiple-20", {{Kind::kWriteMultiple, 20, {WriteEcho(multiple, 20)}}}},
      {"write-multiple-123", {{Kind::kWriteMultiple, 123, {WriteEcho(multiple, 123)}}}},
      // A reply with a byte too many, silence, then a request answered.
      {"sequence",
       {{Kind::kReadInput, 1, {Concat(Read(in, 1), {0xEE})}},
        {Kind::kReadInput, 4, {}},
        {Kind::kWriteMultiple, 2, Split(WriteEcho(multiple, 2), 5)},
        {Kind::kReadHolding, 3, {Read(hold, 3)}}}},
      // An adapter that echoes, with echo on and off, and callers that
      // pause shorter and longer than t3.5.
      {"echo-on",
       {With({Kind::kReadInput, 4, {measurement}}, true, true),
        With({Kind::kWriteSingle, 1, {WriteEcho(single, 0x8001)}}, true, true, 3),
        With({Kind::kWriteMultiple, 2, {WriteEcho(multiple, 2)}}, true, true, 12)}},
      {"echo-on-without-echo", {With({Kind::kReadInput, 4, {measurement}}, true, false)}},
      {"echo-off-echoed",
       {With({Kind::kReadInput, 4, {measurement}}, false, true),
        With({Kind::kReadInput, 1, {Read(in, 1)}}, false, true, 9),
        With({Kind::kWriteMultiple, 2, {WriteEcho(multiple, 2)}}, false, true),
        With({Kind::kReadHolding, 3, {}}, false, true)}},
      // Replies that answer another request: of another unit, another
      // function, another count or another write; then the request's own,
      // right behind one, and a request after it.
      {"stray-address",
       {{Kind::kReadInput, 4, {ReadReply(kSlave + 1, in, Words(4))}},
        {Kind::kReadInput, 4, {measurement}}}},
      {"stray-function", {{Kind::kReadInput, 4, {Read(hold, 4)}}}},
      {"stray-byte-count",
       {{Kind::kReadInput,
         4,
         {WithCrc({kSlave, in, 0xFF, 0x41, 0x00, 0x41, 0x01, 0x41, 0x02, 0x41, 0x03})}}}},
      {"stray-exception-function", {{Kind::kReadInput, 4, {Exception(hold, 2)}}}},
      {"stray-write-single", {{Kind::kWriteSingle, 1, {WriteEcho(single, 0x8002)}}}},
      {"stray-write-multiple",
       {{Kind::kWriteMultiple, 20, {WriteEcho(multiple, 21)}},
        {Kind::kWriteMultiple, 20, {WriteEcho(multiple, 20)}}}},
      {"stray-then-own-reply",
       {{Kind::kReadHolding, 3, {ReadReply(kSlave + 1, hold, Words(3)), Read(hold, 3)}},
        {Kind::kReadHolding, 3, {Read(hold, 3)}}}},
      {"pauses",
       {With({Kind::kReadInput, 1, {Read(in, 1)}}, false, false, 0),
        With({Kind::kReadInput, 1, {Read(in, 1)}}, false, false, 7),
        With({Kind::kReadInput, 1, {Read(in, 1)}}, false, false, 8),
        With({Kind::kReadInput, 1, {}}, false, false, 15)}},
  };
  std::vector<SeedFile> files;
  for (const auto& seed : seeds)
    files.push_back({seed.name, master_fuzz::EncodeInput(seed.exchanges)});
  return WriteSeedFiles(argc, argv, files);
}
