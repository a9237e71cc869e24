// The link of a log as zv3's other commands make it of their link options
// (connection.h), and the info of a unit as `zv3 info` reports it.
#pragma once

#include "cli/link_options.h"
#include "log/log_link.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/transmitter.h"

class OptionsLogLink : public LogLink {
 public:
  // `transmitter` is the log's, on the port of `link`.
  OptionsLogLink(Transmitter& transmitter, const LinkOptions& link,
                 const SensorCatalogue& catalogue)
      : transmitter(transmitter), link(link), catalogue(catalogue) {}

  UnitIdentity Identify() override;
  bool Reopen(std::string& refusal) override;
  std::string NotZv3Text(const std::string& identity) const override;
  std::optional<UnitInfo> ReadInfo(uint8_t address, const std::string& identity) override;

 private:
  Transmitter& transmitter;
  const LinkOptions& link;
  const SensorCatalogue& catalogue;
};
