// stockloc as scripts and operators use it, run as a process: the exit status of each kind of
// answer, the connection from the environment or a private file and its secrets kept out of
// what is printed, lists that leave their fail list behind when they are stopped, output
// files that are refused or fail, CSV a reader can take by column names, the progress bar,
// --jobs above what the server accepts, messages, the man page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "stockloc.h"
#include "tests/host/host_fixture.h"
#include "tests/host/json_lines.h"

namespace stockloc::testing_host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ScriptTest : public HostTest {
 protected:
  // A connection string to an SQLite file without tables: every read fails ("09999").
  std::string empty_database() const {
    return "Driver=SQLite3;Database=" + (home() / "empty.sqlite").string();
  }
};

struct StatusCase {
  std::vector<std::string> args;
  std::string input;  // standard input (for --orders -)
  int status;
  std::string message;  // on standard error or standard output, or empty
};

TEST_F(ScriptTest, EachKindOfAnswerHasItsExitStatus) {
  const std::string empty = empty_database();
  const StatusCase cases[] = {
      {{"check-order", "1"}, "", 0, ""},
      {{"check-order", "2"}, "", 1, "00490"},
      {{"check-order", "99999"}, "", 0, "the order has no reservations"},
      {{"check-order", "99999", "--require-reservations"}, "", 1, "the order has no reservations"},
      {{"check-order", "1", "--require-reservations"}, "", 0, ""},
      {{"check-order", "1", "--connect", empty}, "", 4, "09999"},
      {{"stock", "3", "--item-code", "PECA-A", "--connect", empty}, "", 4, "09999"},
      {{"occupancy", "1", "--location", "R01", "--connect", empty}, "", 4, "09999"},
      {{"occupancy", "1", "--location", "R01"}, "", 0, ""},
      {{"check-order", "--orders", "-"}, "1\n13\n", 0, ""},
      {{"check-order", "--orders", "-"}, "1\n2\n", 1, "not 00000: 0000000002"},
      {{"check-order", "--orders", "-", "--require-reservations"}, "1\n13\n", 1, "0000000013"},
      {{"check-order", "--orders", "-"}, "1\nabc\n", 4, "not checked: line 2"},
      {{"check-order", "--orders", "-"}, "2\nabc\n", 4, "not checked: line 2"},
      {{"check-order", "--orders", "-", "--connect", empty}, "1\n", 4, "09999"},
      {{"check-order", "--sample"}, "", 0, ""},
      {{"check-order", "1", "--bogus"}, "", 2, "unknown option --bogus"},
      {{"check-order", "1", "--connect", "Driver=NoSuchDriver"}, "", 3, "NoSuchDriver"},
  };
  for (const StatusCase& c : cases) {
    const RunResult r = stockloc(c.args, with_input(c.input));
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out << r.err;
    if (!c.message.empty()) {
      EXPECT_THAT(r.out + r.err, HasSubstr(c.message)) << shown;
    }
  }
}

TEST_F(ScriptTest, ExitStatusesAreDocumented) {
  const RunResult help = stockloc({"--help"});
  const RunResult manual = stockloc({"manual"});
  for (const std::string* text : {&help.out, &manual.out}) {
    EXPECT_THAT(*text, HasSubstr("09999"));
  }
  EXPECT_THAT(help.out, HasSubstr("4 a check could not\nbe made (09999)"));
  EXPECT_THAT(manual.out, HasSubstr(".TP\n4\n"));
  // The man page's sections: every variable read, every return code of the header.
  for (const char* section : {".SH ENVIRONMENT", ".SH EXIT STATUS", ".SH RETURN CODES", ".SH FILES",
                              ".SH EXAMPLES", ".SH SEE ALSO"})
    EXPECT_THAT(manual.out, HasSubstr(section));
  const std::string environment = manual.out.substr(manual.out.find(".SH ENVIRONMENT"));
  for (const char* variable : {"STOCKLOC_CONNECT", "STOCKLOC_DSN", "STOCKLOC_HOME", "XDG_DATA_HOME",
                               "HOME", "STOCKLOC_SERVE_TOKEN"})
    EXPECT_THAT(environment, HasSubstr(".TP\n" + std::string(variable) + "\n"));
#define STOCKLOC_EXPECT_CODE(code, meaning) EXPECT_THAT(manual.out, HasSubstr(".TP\n" code "\n"));
  STOCKLOC_RETURN_CODES(STOCKLOC_EXPECT_CODE)
#undef STOCKLOC_EXPECT_CODE
  EXPECT_THAT(stockloc({"check-order", "--help"}).out, HasSubstr("--require-reservations"));
}

TEST_F(ScriptTest, AnUnknownFirstWordIsAnUnknownCommand) {
  for (const std::string word : {"--bogus", "frobnicate", "-x"}) {
    const RunResult r = stockloc({word});
    EXPECT_EQ(r.status, 2) << word;
    EXPECT_THAT(r.err, HasSubstr("unknown command \"" + word + "\"")) << r.err;
    EXPECT_THAT(r.err, HasSubstr("check-order"));
  }
}

TEST_F(ScriptTest, TheSummaryNamesAFewFailingOrdersAndTheSampleMarksItsCalls) {
  std::string list;
  for (int i = 0; i < 40; ++i) list += "2\n";
  const RunResult many = stockloc({"check-order", "--orders", "-"}, with_input(list));
  EXPECT_EQ(many.status, 1);
  const std::string summary = many.out.substr(many.out.find("not 00000:"));
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << summary;
  EXPECT_LT(summary.size(), 200u) << summary;
  EXPECT_THAT(summary, HasSubstr("and 30 more (--fail-list FILE writes them all)"));

  // The sample checks order 14 four times, each with other options: each line says which.
  const RunResult sample = stockloc({"check-order", "--sample"});
  ASSERT_EQ(sample.status, 0) << sample.err;
  EXPECT_THAT(sample.out, HasSubstr("30 available [--access-flag S]"));
  EXPECT_THAT(sample.out, HasSubstr("[--location-filter EXP-01]"));
  EXPECT_THAT(sample.out, HasSubstr("[--location-filter EXP%]"));
  EXPECT_THAT(sample.out, Not(HasSubstr("--employee-registration")));  // alike for all
  const fs::path fails = home() / "fails.txt";
  EXPECT_EQ(stockloc({"check-order", "--sample", "--fail-list", fails}).status, 0);
  EXPECT_THAT(file_text(fails), HasSubstr("0000000014 [--access-flag S]\n"));
}

TEST_F(ScriptTest, TheConnectionComesFromTheEnvironmentOrAPrivateFile) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);  // the embedded database, with the sample
  const std::string empty = empty_database();
  // Every command takes STOCKLOC_CONNECT: the empty database answers "09999" where the
  // embedded one answers.
  const std::vector<std::vector<std::string>> commands = {
      {"check-order", "1", "--json"},
      {"stock", "3", "--item-code", "PECA-A", "--json"},
      {"occupancy", "1", "--location", "R01", "--json"},
  };
  for (const auto& command : commands) {
    const RunResult r = stockloc(command, with_environment({{"STOCKLOC_CONNECT", empty}}));
    EXPECT_EQ(r.status, 4) << command.front() << r.err;
    EXPECT_EQ(parse_json(r.out)["return_code"], "09999") << command.front();
    // The command line comes first.
    const std::string embedded = "Driver=SQLite3;Database=" + (home() / "sample.sqlite").string();
    std::vector<std::string> given = command;
    given.insert(given.end(), {"--connect", embedded});
    EXPECT_EQ(stockloc(given, with_environment({{"STOCKLOC_CONNECT", empty}})).status, 0);
  }
  const RunResult dsn =
      stockloc({"check-order", "1"}, with_environment({{"STOCKLOC_DSN", "stockloc-no-such-dsn"}}));
  EXPECT_EQ(dsn.status, 3);
  EXPECT_THAT(dsn.err, HasSubstr("Data source name not found"));
  EXPECT_EQ(stockloc({"check-order", "1"},
                     with_environment({{"STOCKLOC_DSN", "x"}, {"STOCKLOC_CONNECT", empty}}))
                .status,
            2);

  // A file: one line, comments allowed, readable by its owner only.
  const fs::path file = home() / "connect";
  std::ofstream(file) << "# the empty database\n" << empty << "\n";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  const RunResult from_file = stockloc({"check-order", "1", "--json", "--connect-file", file});
  EXPECT_EQ(from_file.status, 4) << from_file.err;
  EXPECT_EQ(parse_json(from_file.out)["return_code"], "09999");
  for (const fs::perms others : {fs::perms::group_read, fs::perms::others_read}) {
    fs::permissions(file, others, fs::perm_options::add);
    const RunResult open = stockloc({"check-order", "1", "--connect-file", file});
    EXPECT_EQ(open.status, 2);
    EXPECT_THAT(open.err, HasSubstr("others than its owner may read it"));
    fs::permissions(file, others, fs::perm_options::remove);
  }
  std::ofstream(file, std::ios::app) << "Driver=SQLite3\n";
  EXPECT_THAT(stockloc({"check-order", "1", "--connect-file", file}).err,
              HasSubstr("more than one line"));
  EXPECT_THAT(stockloc({"check-order", "1", "--connect-file", home()}).err,
              HasSubstr("not a regular file"));
  EXPECT_THAT(stockloc({"check-order", "1", "--connect-file", file, "--connect", empty}).err,
              HasSubstr("exclude each other"));
}

TEST_F(ScriptTest, SecretsAreRedactedWhereverAConnectionStringIsShown) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  const std::string database = "Database=" + (home() / "sample.sqlite").string();
  // The SQLite driver ignores what it does not know: each secret is in a string that connects.
  const std::string connect = "Driver=SQLite3;" + database +
                              ";Pwd=first-secret;PASSWORD=second-secret;"
                              "pqopt={sslmode=disable password='third secret' application_name=x}";
  const fs::path trace = home() / "trace.log";
  const RunResult traced = stockloc({"check-order", "1", "--trace", trace, "--connect", connect});
  ASSERT_EQ(traced.status, 0) << traced.err;
  const std::string text = file_text(trace);
  EXPECT_THAT(text, HasSubstr("Pwd=***;PASSWORD=***;"));
  EXPECT_THAT(text, HasSubstr("pqopt={sslmode=disable password=*** application_name=x}"));
  // A connection that fails names the string, redacted alike.
  const RunResult failed = stockloc(
      {"check-order", "1", "--connect",
       "Driver=NoSuchDriver;Pwd=first-secret;Pqopt={Password=third-secret};password=second"});
  EXPECT_EQ(failed.status, 3);
  EXPECT_THAT(failed.err, HasSubstr("Pqopt={Password=***}"));
  for (const std::string* shown : {&text, &traced.err, &failed.err}) {
    EXPECT_THAT(*shown, Not(HasSubstr("first-secret")));
    EXPECT_THAT(*shown, Not(HasSubstr("second")));
    EXPECT_THAT(*shown, Not(HasSubstr("third")));
  }

  // The driver manager's trace writes the string as it is: refused, or written after a warning.
  const fs::path odbc = home() / "odbc.log";
  const RunResult refused =
      stockloc({"check-order", "1", "--odbc-trace", odbc, "--connect", connect});
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("--odbc-trace-secrets"));
  EXPECT_FALSE(fs::exists(odbc));
  const RunResult warned = stockloc(
      {"check-order", "1", "--odbc-trace", odbc, "--odbc-trace-secrets", "--connect", connect});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_THAT(warned.err, HasSubstr("will hold the connection's password in clear"));
  EXPECT_THAT(file_text(odbc), HasSubstr("first-secret"));  // what the warning is about
  // Without a password the trace needs no leave.
  EXPECT_EQ(stockloc({"check-order", "1", "--odbc-trace", odbc, "--connect",
                      "Driver=SQLite3;" + database})
                .status,
            0);
}

TEST_F(ScriptTest, ATraceIsARegularFileOfItsOwn) {
  const fs::path target = home() / "target.txt";
  std::ofstream(target) << "keep me\n";
  const fs::path linked = home() / "linked.log";
  fs::create_hard_link(target, linked);
  const fs::path fifo = home() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path path;
    std::string reason;
  } refused[] = {
      {linked, "it has 1 other hard link"}, {fifo, "it is a FIFO"},
      {"/dev/full", "it is a device"},      {"/dev/null", "it is a device"},
      {home(), "it is a folder"},
  };
  for (const auto& c : refused) {
    for (const std::string option : {"--trace", "--odbc-trace"}) {
      const RunResult r = stockloc({"check-order", "1", option, c.path});
      EXPECT_EQ(r.status, 2) << option << " " << c.path;
      EXPECT_THAT(r.err, HasSubstr(option + ": cannot write " + c.path.string() + ": " + c.reason));
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(file_text(target), "keep me\n");  // the link was not followed to empty it
}

TEST_F(ScriptTest, ATraceThatFailsToBeWrittenIsSaidAndEndsWithStatus3) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  const fs::path trace = home() / "trace.log";
  // Files of at most 1 KiB (the trace of one check is longer), the signal of a larger write
  // ignored: each write past it fails with EFBIG as on a full disk.
  const RunResult r = run({"/bin/bash", "-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\"",
                           STOCKLOC_EXE, "check-order", "2", "--trace", trace.string()},
                          with_environment({{"STOCKLOC_HOME", home().string()}}));
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_THAT(r.out, HasSubstr("00490"));  // the answer still stands
  EXPECT_THAT(r.err, HasSubstr("--trace: cannot write " + trace.string() + ": File too large"));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_LE(fs::file_size(trace), 1024u);
}

// A CSV line as a reader that takes columns by name sees it: each name once, or the test
// fails; the values by name.
std::map<std::string, std::string> csv_record(const std::string& header, const std::string& row) {
  const std::vector<std::string> names = csv_fields(header);
  const std::vector<std::string> values = csv_fields(row);
  EXPECT_EQ(names.size(), values.size()) << header << "\n" << row;
  std::map<std::string, std::string> record;
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
    EXPECT_TRUE(record.emplace(names[i], values[i]).second) << "column " << names[i] << " twice";
  return record;
}

TEST_F(ScriptTest, CsvColumnsHaveNamesOfTheirOwnAndOneHeaderPerCommand) {
  // LOCOCCUP's counts and measures are given as maxima and written back as what is stored.
  const struct {
    std::vector<std::string> args;
    std::string column;  // an output of the function, by its column
    std::string value;
  } calls[] = {
      {{"occupancy", "1", "--location", "R06", "--weight", "100"}, "stored_weight", "30.000"},
      {{"occupancy", "3", "--location", "R04", "--items", "2"}, "stored_items", "2"},
      {{"occupancy", "5", "--location", "R05", "--item-code", "PECA-A"}, "stored_lots", ""},
      {{"occupancy", "6", "--location", "R05", "--lots", "2"}, "stored_lots", "2"},
  };
  std::string header;
  for (const auto& c : calls) {
    std::vector<std::string> args = c.args;
    args.push_back("--csv");
    const RunResult r = stockloc(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u);
    if (header.empty()) header = lines[0];
    EXPECT_EQ(lines[0], header) << "one header for every function of the command";
    const auto record = csv_record(lines[0], lines[1]);
    ASSERT_TRUE(record.contains(c.column)) << lines[0];
    if (!c.value.empty()) {
      EXPECT_EQ(record.at(c.column), c.value) << c.args[1];
    }
    EXPECT_EQ(record.at("function"), c.args[1]);
  }
  const auto one = csv_record(
      header,
      lines_of(
          stockloc({"occupancy", "1", "--location", "R06", "--weight", "100", "--csv"}).out)[1]);
  EXPECT_EQ(one.at("weight"), "100");     // the maximum as given, beside what is stored
  EXPECT_EQ(one.at("stored_items"), "");  // not written by function 1

  // --explain has no rows of its own in CSV: refused, never dropped without a word.
  const RunResult explained = stockloc({"check-order", "2", "--explain", "--csv"});
  EXPECT_EQ(explained.status, 2);
  EXPECT_THAT(explained.err, HasSubstr("--explain has no CSV form"));
  EXPECT_EQ(explained.out, "");
}

TEST_F(ScriptTest, MessagesSayBytesShowControlBytesEscapedAndNameTheMissingDriver) {
  const RunResult wide = stockloc({"check-order", "1", "--location-filter", "ÁÉÍÓÚÇ"});
  EXPECT_EQ(wide.status, 2);
  EXPECT_THAT(wide.err, HasSubstr("is 12 bytes long (6 characters); location_filter is text 10 "
                                  "(at most 10 bytes)"));

  // An escape sequence in a list line never reaches the terminal as such.
  const RunResult list =
      stockloc({"check-order", "--orders", "-"}, with_input("\x1b[2J\x1b[31m\n1\n"));
  EXPECT_EQ(list.status, 4);
  EXPECT_EQ(list.out.find('\x1b'), std::string::npos) << list.out;
  EXPECT_EQ(list.err.find('\x1b'), std::string::npos) << list.err;
  EXPECT_THAT(list.out, HasSubstr("\\x1b[2J\\x1b[31m"));

  const struct {
    std::string driver;
    std::string package;
  } drivers[] = {
      {"PostgreSQL Unicode Missing", "odbc-postgresql"},
      {"MariaDB Missing", "odbc-mariadb"},
      {"SQLite3 Missing", "libsqliteodbc"},
  };
  for (const auto& d : drivers) {
    const RunResult r = stockloc({"check-order", "1", "--connect", "Driver=" + d.driver});
    EXPECT_EQ(r.status, 3);
    EXPECT_THAT(r.err, HasSubstr("the ODBC driver \"" + d.driver +
                                 "\" is not installed (Debian: "
                                 "apt-get install " +
                                 d.package + ")"));
  }
  const RunResult garbage = stockloc({"check-order", "1", "--connect", "garbage"});
  EXPECT_EQ(garbage.status, 3);
  EXPECT_THAT(garbage.err, HasSubstr("--connect takes a connection string, Key=value"));
}

TEST_F(ScriptTest, TheProgressBarStaysWhileResultsGoElsewhere) {
  std::string list;
  for (int i = 0; i < 2000; ++i) list += std::to_string(i % 16 + 1) + "\n";
  const fs::path file = home() / "orders.txt";
  std::ofstream(file) << list;
  // Standard error on a terminal, the results into a pipe: the bar is redrawn in place and
  // taken away once, at the end, never before each result.
  const RunResult r =
      stockloc({"check-order", "--orders", file.string(), "--json"}, with_input("", true));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(parse_json_lines(r.out).size(), 2001u);
  EXPECT_THAT(r.err, HasSubstr("2000/2000"));
  std::size_t clears = 0;
  for (std::size_t at = r.err.find("\r\x1b[K"); at != std::string::npos;
       at = r.err.find("\r\x1b[K", at + 1))
    ++clears;
  EXPECT_LE(clears, 1u) << "the bar was taken away " << clears << " times";
  EXPECT_EQ(r.out.find('\r'), std::string::npos);  // nothing of the bar among the results
}

TEST_F(ScriptTest, ABatchStoppedWithSigtermLeavesItsFailList) {
  ASSERT_EQ(stockloc({"db", "init"}).status, 0);
  const fs::path fails = home() / "fails.txt";
  const fs::path input = home() / "input";
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  // The list stays open (more may come), two failing orders have been answered: SIGTERM.
  const std::string script =
      "\"$0\" check-order --orders - --quiet --fail-list \"$1\" < \"$2\" & pid=$!\n"
      "exec 3> \"$2\"\n"
      "printf '2\\n1\\n2\\n' >&3\n"
      "for i in $(seq 600); do\n"
      "  [ -f \"$1\" ] && [ $(wc -l < \"$1\") -ge 2 ] && break\n"
      "  sleep 0.05\n"
      "done\n"
      "kill -TERM $pid\n"
      "wait $pid\n"
      "echo $?\n";
  const RunResult r = run({"/bin/bash", "-c", script, STOCKLOC_EXE, fails.string(), input.string()},
                          with_environment({{"STOCKLOC_HOME", home().string()}}));
  EXPECT_EQ(r.out, "143\n") << r.err;  // ended by the signal, as a stopped batch is
  EXPECT_EQ(file_text(fails), "0000000002\n0000000002\n");
}

}  // namespace
}  // namespace stockloc::testing_host
