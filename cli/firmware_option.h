// zv3's firmware file: --firmware FILE with any command, or else
// zv3config.ini beside the program, read over the build's values before
// the command reaches a transmitter.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Takes "--firmware FILE" or "--firmware=FILE" out of `args`. False with
// `error` for one without a file, or given twice.
bool TakeFirmwareOption(std::vector<std::string>& args, std::optional<std::string>& path,
                        std::string& error);
// Reads the file named, or the one beside the program, and makes its codes
// the program's. False with `error` for a file that cannot be used.
bool UseFirmwareFile(const std::optional<std::string>& path, std::string& error);

// The option's lines for --help.
std::string FirmwareOptionHelp();
