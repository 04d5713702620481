/*
 * Splits a command line into named values and positional words, guided by a table of options, and
 * prints that same table as help. The argument text of each table row drives both: empty means a
 * switch, a leading bracket means the value may be left out, and other text means a value is
 * required. Bad input ends in usage_error, so a caller that gets an Arguments back has names from
 * the table only, each given once.
 */
#include "host/cli/options.h"

#include <algorithm>

#include "host/calls/failure.h"

namespace stockloc::host {

std::optional<std::string> Arguments::value(std::string_view name) const {
  const auto it = values_.find(std::string(name));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

Arguments parse_arguments(std::span<const std::string> words,
                          std::span<const OptionSpec> option_table) {
  Arguments arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      // Everything after "--" is positional, even words that start with a dash.
      for (++i; i < words.size(); ++i) arguments.add_positional(words[i]);
      break;
    }
    // "-" alone is a word (standard input where a file is asked for).
    if (word.size() < 2 || word[0] != '-' || word == "-") {
      arguments.add_positional(word);
      continue;
    }
    if (word[1] != '-') usage_error("unknown option \"" + word + "\" (options start with --)");
    // Only the first "=" splits the word, so a value may hold more of them, as a connection string
    // does. In "--dsn=a" it stands at 5, and substr(2, 3) gives "dsn".
    const std::size_t equals = word.find('=');
    const std::string name =
        word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const auto option = std::find_if(option_table.begin(), option_table.end(),
                                     [&](const OptionSpec& s) { return s.name == name; });
    if (option == option_table.end()) usage_error("unknown option --" + name);
    if (arguments.given(name)) usage_error("--" + name + " is given more than once");
    if (option->argument.empty()) {
      if (equals != std::string::npos) usage_error("--" + name + " takes no value");
      // A switch is stored with an empty value: given() is true and value() returns "", not
      // nullopt.
      arguments.set(name, "");
    } else if (option->argument.front() == '[') {
      // An optional value: after "=", or the next word when it is a whole number.
      const bool number_follows = i + 1 < words.size() && !words[i + 1].empty() &&
                                  std::all_of(words[i + 1].begin(), words[i + 1].end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
      // With "=" the next word is left alone, number or not. Without it, "--name 12" takes the 12,
      // while "--name abc" stores an empty value and abc is parsed in the next round.
      if (equals != std::string::npos)
        arguments.set(name, word.substr(equals + 1));
      else
        arguments.set(name, number_follows ? words[++i] : "");
    } else if (equals != std::string::npos) {
      arguments.set(name, word.substr(equals + 1));
    } else {
      if (i + 1 >= words.size())
        usage_error("--" + name + " needs a value (" + std::string(option->argument) + ")");
      // The next word is taken whatever it looks like, so a value may start with a dash, as in
      // "-5".
      arguments.set(name, words[++i]);
    }
  }
  return arguments;
}

std::string describe_options(std::span<const OptionSpec> option_table) {
  constexpr std::size_t kColumn = 32;
  constexpr std::size_t kWidth = 92;
  std::string text;
  for (const OptionSpec& option : option_table) {
    std::string head = "  --" + option.name;
    if (!option.argument.empty()) head += " " + option.argument;
    // A head of 31 characters still leaves one blank before the help; from 32 on the help starts
    // on a line of its own.
    if (head.size() < kColumn)
      head.resize(kColumn, ' ');
    else
      head += "\n" + std::string(kColumn, ' ');
    // The help in words, wrapped under its column.
    std::string line = head;
    std::size_t used = kColumn;
    std::size_t at = 0;
    while (at < option.help.size()) {
      std::size_t end = option.help.find(' ', at);
      if (end == std::string::npos) end = option.help.size();
      const std::string word = option.help.substr(at, end - at);
      // With 85 columns used, a word of 6 still fits (85 + 1 + 6 = 92) and one of 7 wraps. A word
      // too long for the column is not split: at the start of a line it is written without this
      // test.
      if (used > kColumn && used + 1 + word.size() > kWidth) {
        line += "\n" + std::string(kColumn, ' ');
        used = kColumn;
      } else if (used > kColumn) {
        line += " ";
        ++used;
      }
      line += word;
      used += word.size();
      at = end + 1;
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace stockloc::host
