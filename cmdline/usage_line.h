// A command's usage line, made from its option rules, so that it shows
// every option the command takes and cannot fall behind them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "cmdline/option_rules.h"

namespace cmdline {

// "Usage: PROGRAM" and the rules in their order, each as its usage group
// has it (a refused option is left out), then `operands` ("REG [COUNT]"),
// in lines of at most `width`; a further line is indented to stand under
// the first option. Ends with a newline.
std::string UsageLine(const std::string& program, const std::vector<RuleBase>& rules,
                      const std::string& operands, size_t width);

// `rules` with those named `names` made one choice, of which at most one
// may be given, for options whose exclusion a command's check makes.
std::vector<RuleBase> OneOf(std::vector<RuleBase> rules, std::initializer_list<const char*> names);

}  // namespace cmdline
