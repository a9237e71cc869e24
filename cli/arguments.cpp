/*
 * Settles help and version first, then finds the command's row and hands the remaining words to
 * that row's own parse function, which fills the type-erased options. UsageError words what the
 * option rules refuse; the command rows call it for the command line and for config file lines
 * alike.
 */
#include "cli/arguments.h"

#include "texts/list_text.h"

namespace {

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Every command of the table, in its order: "info, set, ... or write".
std::string CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& command : Commands())
    names.push_back(command.name);
  return ListText(names, " or ");
}

}  // namespace

std::string UsageError(const char* command, const cmdline::Problem& problem) {
  const std::string program = std::string("zv3 ") + command;
  const std::string text = cmdline::ProblemText(problem, program);
  switch (problem.kind) {
    case cmdline::Problem::kUnknownOption:
      // The nearest option is hint enough.
      if (!problem.why.empty()) return text;
      // With no near option to suggest, an unknown option gets the pointer to the command's help,
      // as the next two kinds do.
      [[fallthrough]];
    case cmdline::Problem::kUnexpectedArgument:
    case cmdline::Problem::kBadArgument: return text + " (see " + program + " --help)";
    default: return text;
  }
}

bool ParseArguments(const std::vector<std::string>& args, const SensorCatalogue& catalogue,
                    Arguments& arguments, std::string& error) {
  arguments = Arguments();
  if (args.empty()) {
    error = "no command given: " + CommandNames() + " (see zv3 --help)";
    return false;
  }
  if (IsHelp(args[0])) {
    arguments.help = true;
    return true;
  }
  if (args[0] == "--version") {
    arguments.version = true;
    return true;
  }
  arguments.command = FindCommand(args[0]);
  if (arguments.command == nullptr) {
    error = "unknown command \"" + args[0] + "\": " + CommandNames() + " (see zv3 --help)";
    return false;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Done before parsing, so help is given even where a required option is missing; a help word
  // standing as an option's value counts too.
  for (const std::string& arg : rest) {
    if (IsHelp(arg)) {
      arguments.help = true;
      return true;
    }
  }
  return arguments.command->parse(rest, catalogue, arguments.options, error);
}
