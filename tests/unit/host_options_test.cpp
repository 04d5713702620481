// The command line: options in any place, "--name VALUE" or "--name=VALUE", switches, the
// words between them; an entry's fields read from it; the options every command shares.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/calls/entries.h"
#include "host/calls/failure.h"
#include "host/cli/field_options.h"
#include "host/cli/options.h"
#include "host/cli/session_options.h"

namespace stockloc::host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::vector<OptionSpec> kOptions = {
    {"location", "TEXT", "a location"},
    {"json", "", "JSON"},
    {"orders", "FILE", "a list"},
};

Arguments parsed(std::vector<std::string> words) { return parse_arguments(words, kOptions); }

// The message of the usage error that `words` give; empty when they parse.
std::string refusal(std::vector<std::string> words,
                    std::span<const OptionSpec> options = kOptions) {
  try {
    parse_arguments(words, options);
  } catch (const Failure& e) {
    EXPECT_EQ(e.status(), kExitUsage);
    return e.what();
  }
  return {};
}

TEST(Options, ValuesSwitchesAndWordsInAnyPlace) {
  const Arguments a = parsed({"3", "--location", "R01", "--json", "x", "--orders=-"});
  EXPECT_THAT(a.positional(), ElementsAre("3", "x"));
  EXPECT_EQ(a.value("location"), "R01");
  EXPECT_EQ(a.value("orders"), "-");
  EXPECT_TRUE(a.given("json"));
  EXPECT_FALSE(a.given("nothing"));
  EXPECT_EQ(a.value("nothing"), std::nullopt);

  // "-" is a word; "--" ends the options; a value may start with "-" or be empty.
  const Arguments b = parsed({"-", "--location", "--json", "--", "--orders", "-x"});
  EXPECT_EQ(b.value("location"), "--json");
  EXPECT_FALSE(b.given("json"));
  EXPECT_THAT(b.positional(), ElementsAre("-", "--orders", "-x"));
  EXPECT_EQ(parsed({"--location="}).value("location"), "");
}

TEST(Options, WhatIsNotAnOptionOfTheTableIsRefused) {
  const struct {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"--nothing"}, "unknown option --nothing"},
      {{"-j"}, "options start with --"},
      {{"--location"}, "--location needs a value (TEXT)"},
      {{"--json=yes"}, "--json takes no value"},
      {{"--json", "--json"}, "--json is given more than once"},
      {{"--location=a", "--location", "b"}, "--location is given more than once"},
  };
  for (const auto& c : cases) EXPECT_THAT(refusal(c.words), HasSubstr(c.message));
}

// An entry's fields as options: each field with an option has one, described by its kind,
// its default and the functions that need it; the words fill the fields without an option.
TEST(Options, AnEntrysFieldsAreReadFromTheCommandLine) {
  std::vector<OptionSpec> options = field_options(kStkavailEntry.fields);
  const auto location = std::find_if(options.begin(), options.end(),
                                     [](const OptionSpec& o) { return o.name == "location"; });
  ASSERT_NE(location, options.end());
  EXPECT_EQ(location->argument, "TEXT");
  EXPECT_THAT(location->help, HasSubstr("text 10"));
  EXPECT_THAT(location->help, HasSubstr("required by 1, 2 and 6"));

  FieldRecord record(kStkavailEntry.fields);
  read_fields(record,
              parse_arguments(std::vector<std::string>{"1", "--item-code", "PECA-A"}, options));
  EXPECT_EQ(record.value("function_code"), "1");
  EXPECT_EQ(record.value("item_code"), "PECA-A          ");
  // Function 1 needs --item-code and --location; 3 needs only the item.
  try {
    require_fields(record, "stock", "1");
    ADD_FAILURE() << "no usage error";
  } catch (const Failure& e) {
    EXPECT_EQ(std::string(e.what()), "stock 1 needs --location");
  }
  EXPECT_NO_THROW(require_fields(record, "stock", "3"));

  FieldRecord extra(kStkavailEntry.fields);
  try {
    read_fields(extra, parse_arguments(std::vector<std::string>{"1", "2"}, options));
    ADD_FAILURE() << "no usage error";
  } catch (const Failure& e) {
    EXPECT_THAT(e.what(), HasSubstr("unexpected word \"2\""));
  }
}

TEST(Options, TheSessionsOptionsExcludeEachOtherWhereTheyMust) {
  const auto session = [](std::vector<std::string> words) {
    return read_session_options(parse_arguments(words, session_options()));
  };
  const SessionOptions options = session({"--connect", "Driver=x", "--timeout", "30", "--csv"});
  EXPECT_EQ(options.connection.connect, "Driver=x");
  EXPECT_EQ(options.connection.timeout, 30);
  EXPECT_EQ(options.format, OutputFormat::csv);
  EXPECT_FALSE(options.quiet);

  const struct {
    std::vector<std::string> words;
    const char* message;
  } refused[] = {
      {{"--connect", "a", "--dsn", "b"}, "--connect, --dsn and --connect-file exclude each other"},
      {{"--json", "--csv"}, "--json and --csv exclude each other"},
      {{"--timeout", "0"}, "--timeout: \"0\" is not a whole number from 1 to 86400"},
      {{"--timeout", "86401"}, "from 1 to 86400"},
      {{"--timeout", "-5"}, "from 1 to 86400"},
      {{"--timeout", "1.5"}, "from 1 to 86400"},
  };
  for (const auto& c : refused) {
    try {
      session(c.words);
      ADD_FAILURE() << c.message;
    } catch (const Failure& e) {
      EXPECT_EQ(e.status(), kExitUsage);
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace stockloc::host
