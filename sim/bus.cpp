/*
 * Builds a row of units from one settings record and hands each frame to the unit its first byte
 * names, or else works out why no unit took it.
 */
#include "sim/bus.h"

namespace sim {

Bus::Bus(const DeviceSettings& first, size_t count, const SensorCatalogue& catalogue) {
  DeviceSettings settings = first;
  for (size_t i = 0; i < count; ++i) {
    units.emplace_back(settings, catalogue);
    settings.comm.address = uint8_t(settings.comm.address + 1);
    settings.serialNumber += 1;
    settings.alsoAddress = 0;
  }
}

Unit* Bus::At(uint8_t address) {
  if (address == 0) return nullptr;  // a broadcast is no unit's
  // Where two units answer at one address, the earlier one is returned.
  for (Unit& unit : units) {
    if (unit.AnswersAt(address)) return &unit;
  }
  return nullptr;
}

Outcome Bus::Handle(const uint8_t* bytes, size_t size, int64_t nowMs, bool merged) {
  // An empty frame has no address byte, so size is tested before bytes[0].
  Unit* unit = merged || size == 0 ? nullptr : At(bytes[0]);
  if (unit == nullptr) {
    Outcome out;
    out.request = ParseRequest(bytes, size);
    out.drop = merged ? DropReason::kMerged : FrameDrop(bytes, size, out.request);
    // Nothing is wrong with the frame itself, which leaves its address as the reason.
    if (out.drop == DropReason::kNone) out.drop = DropReason::kOtherSlave;
    return out;
  }
  // Before the frame: a restart it carries out may move the unit.
  const uint8_t address = unit->Address();
  Outcome out = unit->Handle(bytes, size, nowMs);
  out.unit = address;
  return out;
}

}  // namespace sim
