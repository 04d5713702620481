// The command line: named options ("--name VALUE" or "--name=VALUE", or a switch such as
// "--json") in any place, and the positional words between them. "--" ends the options.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stockloc::host {

struct OptionSpec {
  std::string name;  // without the leading "--"
  // What the value is ("TEXT", "S|N"); empty for a switch; in brackets ("[N]") a value that
  // may be left out: "--name=VALUE", or the next word when it is a whole number.
  std::string argument;
  std::string help;
};

class Arguments {
 public:
  const std::vector<std::string>& positional() const { return positional_; }
  std::optional<std::string> value(std::string_view name) const;
  bool given(std::string_view name) const { return values_.contains(std::string(name)); }

  void add_positional(std::string word) { positional_.push_back(std::move(word)); }
  void set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }

 private:
  std::vector<std::string> positional_;
  std::map<std::string, std::string> values_;
};

// Parses `words` against the options of `option_table`; an unknown option, a missing value or an
// option given twice is a usage error (exit status 2).
Arguments parse_arguments(std::span<const std::string> words,
                          std::span<const OptionSpec> option_table);

// The options of `option_table` as lines of a help text.
std::string describe_options(std::span<const OptionSpec> option_table);

}  // namespace stockloc::host
