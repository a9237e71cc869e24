/*
 * Turns option rules into a wrapped usage text: Items folds the rules into items, joining those
 * that share a named group or choice, ItemText renders each item as one piece that is not split
 * between lines, and UsageLine wraps these pieces and the operands' words. OneOf has to run on the
 * rules first, because the folding goes by the `usage` it sets.
 */
#include "cmdline/usage_line.h"

namespace cmdline {

namespace {

constexpr char kUsage[] = "Usage: ";
// Between the alternatives of a choice: set apart when one has a value,
// so that "--address LIST | --all" does not read as a value "LIST|--all".
constexpr char kTightBar[] = "|";
constexpr char kSpacedBar[] = " | ";

// One item of the line: a rule by itself, or a group.
struct Item {
  UsageGroup group;
  bool required = false;
  bool repeatable = false;
  std::vector<std::string> options;  // "--name VALUE", "-o FILE"
  bool valued = false;
};

std::string OptionText(const RuleBase& rule) {
  // The letter wins when a rule has both a letter and a name.
  const std::string name = rule.letter != 0 ? std::string("-") + rule.letter : "--" + rule.name;
  return rule.valueName.empty() ? name : name + " " + rule.valueName;
}

std::string ItemText(const Item& item) {
  switch (item.group.kind) {
    case UsageGroup::kNamed: return "[" + item.group.name + "]...";
    case UsageGroup::kAlone: {
      const std::string repeated = item.repeatable ? "..." : "";
      // Never empty here: Items gives an item its first option in the same pass that makes it.
      const std::string& option = item.options.front();
      return (item.required ? option : "[" + option + "]") + repeated;
    }
    case UsageGroup::kOptionalChoice:
    case UsageGroup::kRequiredChoice: break;
  }
  std::string choice;
  for (const std::string& option : item.options)
    choice += (choice.empty() ? "" : item.valued ? kSpacedBar : kTightBar) + option;
  return item.group.kind == UsageGroup::kRequiredChoice ? choice : "[" + choice + "]";
}

// A group stands where its first unrefused rule stood and takes `required` and `repeatable` from
// that rule alone; later members add only their text and may set `valued`.
std::vector<Item> Items(const std::vector<RuleBase>& rules) {
  std::vector<Item> items;
  for (const RuleBase& rule : rules) {
    if (!rule.refusal.empty()) continue;
    Item* item = nullptr;
    if (rule.usage.kind != UsageGroup::kAlone) {
      for (Item& placed : items) {
        if (placed.group.kind == rule.usage.kind && placed.group.name == rule.usage.name)
          item = &placed;
      }
    }
    if (item == nullptr) {
      items.push_back({rule.usage, rule.required, rule.repeatable, {}, false});
      item = &items.back();
    }
    item->options.push_back(OptionText(rule));
    item->valued = item->valued || !rule.valueName.empty();
  }
  return items;
}

}  // namespace

std::string UsageLine(const std::string& program, const std::vector<RuleBase>& rules,
                      const std::string& operands, size_t width) {
  std::vector<std::string> words;
  for (const Item& item : Items(rules))
    words.push_back(ItemText(item));
  for (size_t at = 0; at < operands.size();) {
    const size_t space = operands.find(' ', at);
    const size_t end = space == std::string::npos ? operands.size() : space;
    words.push_back(operands.substr(at, end - at));
    at = end + 1;
  }
  const std::string head = kUsage + program;
  const std::string indent(head.size() + 1, ' ');
  std::string text, line = head;
  for (const std::string& word : words) {
    // The first test lets a line that holds only the head or the indent take a word of whatever
    // size, so no line is left without one. At width 30, a line of 24 and a word of 6 need 24 + 1
    // + 6 = 31 and wrap.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > width) {
      text += line + "\n";
      line = indent + word;
    } else {
      line += " " + word;
    }
  }
  return text + line + "\n";
}

std::vector<RuleBase> OneOf(std::vector<RuleBase> rules, std::initializer_list<const char*> names) {
  std::string group;
  for (const char* name : names)
    group += std::string(group.empty() ? "" : " ") + name;
  for (RuleBase& rule : rules) {
    for (const char* name : names) {
      // The joined names keep choices apart in Items: "address" and "all" give the group "address
      // all".
      if (rule.name == name) rule.usage = {UsageGroup::kOptionalChoice, group};
    }
  }
  return rules;
}

}  // namespace cmdline
