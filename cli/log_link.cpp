/*
 * Carries out a log's requests for its link with the functions that work on a Transmitter and
 * LinkOptions, and translates their outcomes into the log's own types. It holds references only,
 * so the transmitter, options and catalogue must outlive it.
 */
#include "cli/log_link.h"

#include "cli/connection.h"
#include "cli/info_report.h"
#include "readings/value_text.h"
#include "transmitter/transmitter_steps.h"

UnitIdentity OptionsLogLink::Identify() {
  const Connection connection = ::Identify(transmitter);
  switch (connection.outcome) {
    case ConnectOutcome::kConnected: return {UnitIdentity::kZv3, connection.identity, {}};
    case ConnectOutcome::kNotZv3: return {UnitIdentity::kOther, connection.identity, {}};
    case ConnectOutcome::kNoPort:
    case ConnectOutcome::kNoAnswer: break;
  }
  return {UnitIdentity::kNoAnswer, "", connection.failure};
}

bool OptionsLogLink::Reopen(std::string& refusal) {
  refusal.clear();
  // A false return with `refusal` still empty means the port did not open; with a text, it opened
  // but could not be configured.
  if (!OpenLink(transmitter, link)) return false;
  if (!ConfigureLink(transmitter, link)) {
    refusal = OpenError(link, transmitter.PortState());
    transmitter.Close();
    return false;
  }
  return true;
}

std::string OptionsLogLink::NotZv3Text(const std::string& identity) const {
  return ConnectError({ConnectOutcome::kNotZv3, identity, {}, {}}, link);
}

std::optional<UnitInfo> OptionsLogLink::ReadInfo(uint8_t address, const std::string& identity) {
  const ReadBackValues values = ReadBack(transmitter, catalogue);
  // All or nothing: one unread value gives no info, which also guards the dereference of
  // firmwareVersion below.
  if (!NotRead(values).empty()) return std::nullopt;
  // A copy, as the unit asked may have another address than the link's options.
  CommSettings reached = link.comm;
  reached.address = address;
  return UnitInfo{
      VersionText(*values.firmwareVersion),
      InfoJsonLine({link.port, identity, reached, transmitter.KeepsLineSettings()}, values)};
}
