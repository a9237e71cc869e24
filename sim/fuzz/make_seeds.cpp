// Writes the seed corpus of request_handler_fuzz into the folder given:
//   request_handler_fuzz_seeds sim/fuzz/corpus
// The tool's own request sequences, the transmitter's refusals, frames it
// must not answer, control commands, bytes on the line for the framer, and
// several units on a bus's line.
#include <string>
#include <vector>

#include "sim/fuzz/request_fuzz_input.h"
#include "sim/tests/sim_requests.h"
#include "tests/support/seed_files.h"
#include "transmitter/firmware_codes.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_catalogue.h"

namespace {

using sim_fuzz::SeedRecord;

constexpr int64_t kRestartWaitMs = 400;  // past the simulator's restart
constexpr int64_t kSecondMs = 600;       // a later measurement
constexpr uint8_t kOtherSlave = 9;
constexpr uint8_t kUnknownFunction = 0x2B;
constexpr uint8_t kThreeUnits = 2;     // more than one
constexpr int64_t kBusSilenceMs = 10;  // past t3.5 at the default rate

// The frame without its CRC: the target appends it.
Bytes Body(Bytes frame) {
  frame.resize(frame.size() - modbus::kCrcSize);
  return frame;
}

SeedRecord Now(const Bytes& frame) { return {0, Body(frame)}; }

SeedRecord Command(const std::string& line) {
  return {0, Bytes(line.begin(), line.end()), sim_fuzz::kCommandStep};
}

// A frame whose CRC stays as it is.
SeedRecord Raw(int64_t pauseMs, const Bytes& bytes) { return {pauseMs, bytes, 0}; }

std::vector<SeedRecord> SensorSequence(const SensorType& type) {
  const std::vector<uint16_t> range = SingleWords(
      {type.ResistanceAt(float(type.MinTemp())), type.ResistanceAt(float(type.MaxTemp()))});
  const std::vector<float> table(type.Table().a, type.Table().a + kSensorTableSize);
  return {Now(WriteMultiple(zv3::kUnlockRegister, {zv3::kUnlockValue[0], zv3::kUnlockValue[1]})),
          Now(WriteMultiple(zv3::kResistanceRangeRegister, range)),
          Now(WriteMultiple(zv3::kSensorTableRegister, SingleWords(table))),
          Now(WriteSingle(zv3::kSensorCodeRegister, uint16_t(type.Code()))),
          Now(ReadInput(zv3::kMeasurementRegister, zv3::kMeasurementCount))};
}

}  // namespace

int main(int argc, char** argv) {
  const SensorCatalogue catalogue;
  const uint8_t framer = sim_fuzz::kFramerFlag;
  const uint8_t busLine = sim_fuzz::kFramerFlag | sim_fuzz::kBusFlag;
  const Bytes serial = ReadInput(zv3::kSerialNumberRegister, 2, 3);
  const Bytes measurement = ReadInput(zv3::kMeasurementRegister, zv3::kMeasurementCount);
  Bytes badCrc = measurement;
  badCrc.back() ^= 0x01;
  const struct {
    const char* name;
    Bytes header;
    std::vector<SeedRecord> frames;
  } seeds[] = {
      {"identity", {}, {Now(ReadInput(zv3::kIdentityRegister, 7))}},
      {"measurement", {}, {Now(measurement), {kSecondMs, Body(measurement)}}},
      {"read-back",
       {},
       {Now(ReadHolding(zv3::kFilterRegister, 1)),
        Now(ReadHolding(zv3::kCommSettingsRegister, zv3::kCommSettingsCount)),
        Now(ReadHolding(zv3::kResistanceRangeRegister, 6)),
        Now(ReadHolding(zv3::kSensorTableRegister, zv3::kSensorTableCount))}},
      {"filter", {}, {Now(WriteSingle(zv3::kFilterRegister, 5)), Now(measurement)}},
      {"sensor-pt1000", {}, SensorSequence(catalogue.At(1))},
      {"sensor-ni6180", {}, SensorSequence(catalogue.At(4))},
      {"restart",
       {},
       {Now(WriteMultiple(zv3::kCommSettingsRegister, {5, 3, 0})),
        Now(WriteSingle(zv3::kRestartRegister, zv3::kRestartCommand)),
        Now(ReadHolding(zv3::kCommSettingsRegister, zv3::kCommSettingsCount)),
        {kRestartWaitMs, Body(ReadHolding(zv3::kCommSettingsRegister, 3, 5))}}},
      {"refusals",
       {},
       {Now(WithCrc({1, kUnknownFunction, 0, 0})), Now(ReadHolding(zv3::kFilterRegister, 0)),
        Now(ReadInput(0, modbus::kMaxReadCount + 1)), Now(ReadInput(100, 1)),
        Now(WriteSingle(zv3::kWiringRegister, 2)), Now(WriteSingle(zv3::kFilterRegister, 31)),
        Now(WriteMultiple(zv3::kFilterRegister, {1, 2}, 1, 2, 3))}},
      {"not-for-it",
       {},
       {Now(WriteSingle(zv3::kFilterRegister, 3, 0)),
        Now(ReadHolding(zv3::kFilterRegister, 1, kOtherSlave)), Raw(0, badCrc),
        Raw(0, Bytes(300, 0x01))}},
      {"injected-exception",
       {0, 4, uint8_t(zv3::kFilterRegister >> 8), uint8_t(zv3::kFilterRegister & 0xFF)},
       {Now(ReadHolding(zv3::kFilterRegister, 1)), Now(WriteSingle(zv3::kFilterRegister, 1))}},
      {"reply-faults", {sim_fuzz::kBadCrcFlag, 0, 0, 0, 3, 6}, {Now(measurement)}},
      // Two requests in one burst, half a frame, then silence and a request.
      {"framer",
       {framer},
       {Now(measurement),
        Now(WriteMultiple(zv3::kCommSettingsRegister, {7})),
        Raw(0, Bytes(measurement.begin(), measurement.begin() + 4)),
        {100, Body(ReadHolding(zv3::kFilterRegister, 1))}}},
      {"framer-bad-crc", {framer}, {Raw(0, badCrc), Now(measurement), {50, Body(measurement)}}},
      // Settings forced out of range, then a restart that must keep them out.
      {"forced-settings",
       {},
       {Command("set 512 0"),
        Command("set 513 8"),
        Command("set 514 0"),
        Now(WriteSingle(zv3::kRestartRegister, zv3::kRestartCommand)),
        {kRestartWaitMs, Body(ReadHolding(zv3::kCommSettingsRegister, 3))}}},
      {"commands",
       {},
       {Command("silence on"), Now(measurement), Command("clear"), Command("exception 2 33"),
        Now(measurement), Command("exception off"), Command("identity ABCD EFG"),
        Command("temperature 85.5"), Command("nan 3"), Command("extra 4"), Command("cut 9"),
        Now(ReadInput(zv3::kIdentityRegister, 4)), Command("broken on"), Now(measurement),
        Command("bogus 1")}},
      // Commands aimed at one unit or given to all, and what each unit answers.
      {"units",
       {0, 0, 0, 0, 0, 0, kThreeUnits},
       {Command("unit 2 silence on"), Now(ReadHolding(zv3::kFilterRegister, 1, 2)),
        Now(WriteSingle(zv3::kFilterRegister, 7, 1)), Command("unit 3 serial 99"), Now(serial),
        Command("serial 500"), Now(serial), Command("unit 1 identity ZV4"),
        Now(ReadInput(zv3::kIdentityRegister, 4, 1)), Command("unit 9 silence on"),
        Command("unit 2 unplug 5"), Command("unit x y"), Command("unit 2 unit 3 clear"),
        Command("unit 3 set 512 0"), Command("clear")}},
      // A request right behind another runs into it; one after a silence
      // is heard; a reply keeps the line busy.
      {"bus-merge",
       {busLine, 0, 0, 0, 0, 0, kThreeUnits},
       {Now(measurement),
        Now(ReadHolding(zv3::kFilterRegister, 1, 2)),
        {kBusSilenceMs, Body(ReadHolding(zv3::kFilterRegister, 1, 2))},
        {kBusSilenceMs, Body(WriteSingle(zv3::kFilterRegister, 5, 3))},
        Raw(0, Bytes(measurement.begin(), measurement.begin() + 4)),
        {kBusSilenceMs * 4, Body(measurement)}}},
  };
  std::vector<SeedFile> files;
  for (const auto& seed : seeds)
    files.push_back({seed.name, sim_fuzz::EncodeInput(seed.header, seed.frames)});
  return WriteSeedFiles(argc, argv, files);
}
