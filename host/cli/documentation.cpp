// The man page and the bash completion, made from the descriptions of the commands (the same
// that --help prints), so they always name the options the program takes.
#include <iostream>
#include <sstream>

#include "host/calls/failure.h"
#include "host/calls/return_codes.h"
#include "host/cli/commands.h"
#include "host/cli/session_options.h"
#include "host/session/session.h"

namespace stockloc::host {

namespace {

// Text for troff: backslashes escaped, a line that starts with a control character guarded.
std::string roff(std::string_view text) {
  // Line breaks are kept and only single characters are replaced: .x-y becomes \&.x\-y.
  std::string out;
  bool line_start = true;
  for (char c : text) {
    // A dot or apostrophe at the start of a line would be taken as a troff request and the line
    // lost from the page; \& prints nothing and prevents that. The text is assumed to start a
    // line, which does no harm where it does not.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    // \e prints a backslash where a bare one would start an escape, and \- prints a real minus, so
    // that options can be copied from the page and searched for.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    line_start = c == '\n';
  }
  return out;
}

// Text from the command and return code tables goes through roff(). The fixed text here is troff
// already, so a hyphen or backslash added to it must be escaped by hand.
void write_manual(std::ostream& out) {
  // The third field of .TH, the date, stays empty, so the heading changes only with the version.
  out << ".TH STOCKLOC 1 \"\" \"" << roff(version_line()) << "\" \"User Commands\"\n"
      << ".SH NAME\nstockloc \\- check stock reservations, locations and stock through the "
         "stockloc entries\n"
      << ".SH SYNOPSIS\n";
  // .B makes only its own line bold, which is why the usage goes on the next one; .br then keeps
  // the following usage from being filled onto the same line.
  for (const CommandSpec& command : commands())
    for (const std::string& usage : command.usage)
      out << ".B stockloc " << roff(command.name) << "\n" << roff(usage) << "\n.br\n";
  out << ".SH DESCRIPTION\n"
         "stockloc calls the entries RSVCHECK, STKAVAIL and LOCOCCUP of the suite tree on an "
         "ODBC connection it opens itself, checking every value against its field first.\n"
         "Without \\-\\-connect or \\-\\-dsn it uses the embedded SQLite sample database.\n"
         ".SH COMMANDS\n";
  for (const CommandSpec& command : commands()) {
    // The full stop is added here, so a summary must not end with one.
    out << ".SS " << roff(command.name) << "\n" << roff(command.summary) << ".\n";
    // Between .nf and .fi troff keeps the line breaks of the details. They must end with a
    // newline, or .fi would not start a line and would be printed as text.
    if (!command.details.empty()) out << ".PP\n.nf\n" << roff(command.details) << ".fi\n";
    for (const OptionSpec& option : command.options) {
      out << ".TP\n.B \\-\\-" << roff(option.name);
      if (!option.argument.empty()) out << " \" " << roff(option.argument) << "\"";
      out << "\n" << roff(option.help) << "\n";
    }
  }
  // Written by hand rather than made from the kExit constants. print_usage gives the same meanings
  // in short, so a change to a status touches both.
  out << ".SH EXIT STATUS\n"
         ".TP\n0\nthe call answered 00000 (every order of a list did; with \\-\\-sample, every "
         "order answered its code)\n"
         ".TP\n1\na check failed: the call answered another code (with "
         "\\-\\-require\\-reservations, an order without reservations too; db init: the "
         "database refused the schema; db check: a finding)\n"
         ".TP\n2\nbad usage: no call was made\n"
         ".TP\n3\nthe database or the suite cannot be reached, or a file the command writes "
         "(\\-\\-trace, \\-\\-fail\\-list) cannot be written\n"
         ".TP\n4\na check could not be made: the call answered 09999, or a line of a list is "
         "not an order number\n"
         ".PP\nFor a list the highest status that holds is the exit status.\n"
         ".SH RETURN CODES\n"
         "The entries answer with a return code of five digits; any code not listed here was "
         "set by AUXPROGA, AUXPROGB or AUXPROGC.\n";
  for (const CodeMeaning& code : return_codes())
    out << ".TP\n" << roff(code.code) << "\n" << roff(code.meaning) << "\n";
  // The \e in the examples prints the backslash that continues the shell command on the next line.
  out << ".SH ENVIRONMENT\n"
         ".TP\nSTOCKLOC_CONNECT\nthe ODBC connection string when the command line gives no "
         "\\-\\-connect, \\-\\-dsn or \\-\\-connect\\-file (a password need not stand "
         "on the command line, where ps shows it)\n"
         ".TP\nSTOCKLOC_DSN\nelse the ODBC data source name (STOCKLOC_CONNECT and "
         "STOCKLOC_DSN exclude each other)\n"
         ".TP\nSTOCKLOC_HOME\nthe folder of the embedded database (sample.sqlite)\n"
         ".TP\nXDG_DATA_HOME\nelse its folder is XDG_DATA_HOME/stockloc, else "
         "HOME/.local/share/stockloc\n"
         ".TP\nHOME\nthe user's home folder, for the embedded database's default place\n"
         ".TP\nSTOCKLOC_SERVE_TOKEN\nthe bearer token of serve when \\-\\-token\\-file is "
         "not given\n"
         ".TP\nSTOCKLOC_SERVE_OPTIONS\nthe options the systemd unit passes to serve (from "
         "/etc/stockloc/serve.env)\n"
         ".TP\nODBCINI, ODBCSYSINI\nread by the unixODBC driver manager: the user's data "
         "sources file and the folder of odbc.ini and odbcinst.ini\n"
         ".SH FILES\n"
         ".TP\nSTOCKLOC_HOME/sample.sqlite\nthe embedded sample database, created on first use "
         "(stockloc \\-\\-help shows its place)\n"
         ".TP\n\\-\\-connect\\-file FILE\na connection string on one line (lines starting "
         "with # are comments); refused unless only its owner may read it (chmod 600)\n"
         ".TP\n/etc/odbc.ini, ~/.odbc.ini\nthe data sources of \\-\\-dsn\n"
         ".TP\n/etc/odbcinst.ini\nthe installed ODBC drivers, named by Driver= in a connection "
         "string\n"
         ".TP\nLIBDIR/stockloc/PGMS\nthe installed suite tree (\\-\\-suite\\-root "
         "names another)\n"
         ".TP\n/etc/stockloc/serve.env\nthe settings of the stockloc\\-serve systemd service "
         "(chmod 600)\n"
         ".SH EXAMPLES\n"
         ".nf\n"
         "stockloc check\\-order 2\n"
         "stockloc check\\-order \\-\\-sample\n"
         "STOCKLOC_CONNECT='Driver=PostgreSQL "
         "ANSI;Servername=db;Database=stock;Uid=reader;Pwd=...' "
         "\\e\n    stockloc check\\-order \\-\\-orders orders.txt \\-\\-fail\\-list failed.txt "
         "\\-\\-quiet\n"
         "stockloc check\\-order \\-\\-orders \\- \\-\\-json \\-\\-connect\\-file "
         "~/.config/stockloc/connect < orders.txt\n"
         "stockloc stock 3 \\-\\-item\\-code PECA\\-A \\-\\-csv\n"
         "stockloc occupancy B \\-\\-location R06 \\-\\-item\\-code PECA\\-A "
         "\\-\\-quantity 10 \\-\\-weight 500\n"
         "stockloc check\\-order 14 \\-\\-explain\n"
         ".fi\n"
         ".SH SEE ALSO\n"
         ".BR isql (1),\n.BR odbcinst (1),\n.BR systemctl (1)\n";
}

// The words an option's value may take, as a compgen action: files, folders or a list.
std::string value_completion(const OptionSpec& option) {
  // Tested first, so that an argument such as FILE|- completes to file names and not to the words
  // FILE and -.
  if (option.argument.find("FILE") != std::string::npos) return "compgen -f -- \"$cur\"";
  if (option.argument == "DIR") return "compgen -d -- \"$cur\"";
  std::string words;
  std::string_view rest = option.argument;
  // Without a bar the value is free text; the empty result tells write_completion to offer
  // nothing.
  if (rest.find('|') == std::string_view::npos) return {};
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    // For a|b the first turn adds a and leaves b; the second finds no bar, takes the whole rest
    // and empties it, which ends the loop with "a b".
    words += (words.empty() ? "" : " ") + std::string(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
  }
  return "compgen -W \"" + words + "\" -- \"$cur\"";
}

// The printed script does not run stockloc, so it must be printed again when commands or options
// change. It takes the first word before the cursor that does not start with a dash as the
// command. Then it offers the values of the option just before the cursor, or else the options
// when the current word starts with a dash, and the words when it does not.
void write_completion(std::ostream& out) {
  out << "# bash completion of stockloc (" << version_line() << "), made from its help\n"
      << "_stockloc() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local command= i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac\n"
         "  done\n"
         "  local options= words=\n"
         "  case $command in\n"
         "    '')\n      words=\"";
  // With no command typed yet, the words are the command names. The space after the last one does
  // no harm, since compgen -W splits the list at blanks.
  for (const CommandSpec& command : commands()) out << command.name << " ";
  out << "\"; options=\"--help --version\" ;;\n";
  for (const CommandSpec& command : commands()) {
    out << "    " << command.name << ")\n      case $prev in\n";
    for (const OptionSpec& option : command.options) {
      // An option without a value gets no branch: a branch returns early and would hide the
      // options and words that may follow.
      if (option.argument.empty()) continue;
      const std::string values = value_completion(option);
      // Free text gives COMPREPLY=(), so after such an option nothing is offered, instead of words
      // that are not its value.
      out << "        --" << option.name << ") COMPREPLY=("
          << (values.empty() ? "" : "$(" + values + ")") << "); return ;;\n";
    }
    out << "      esac\n      options=\"";
    for (const OptionSpec& option : command.options) out << "--" << option.name << " ";
    out << "-h\"\n      words=\"";
    for (const std::string& word : command.words) out << word << " ";
    out << "\" ;;\n";
  }
  out << "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -F _stockloc stockloc\n";
}

int run_completion(std::span<const std::string> words) {
  // The name given to find_command must be the one set in completion_command(), because the result
  // is dereferenced without a test.
  const std::optional<Arguments> arguments = parse_command(words, *find_command("completion"));
  if (!arguments) return kExitOk;
  if (arguments->positional().size() != 1 || arguments->positional().front() != "bash")
    usage_error("the completion command is: stockloc completion bash");
  write_completion(std::cout);
  return kExitOk;
}

int run_manual(std::span<const std::string> words) {
  const std::optional<Arguments> arguments = parse_command(words, *find_command("manual"));
  // Nothing parsed means --help or --version has been answered already, which counts as success.
  if (!arguments) return kExitOk;
  if (!arguments->positional().empty()) usage_error("the manual command takes no words");
  write_manual(std::cout);
  return kExitOk;
}

}  // namespace

CommandSpec completion_command() {
  return {.name = "completion",
          .usage = {"bash"},
          .summary = "prints the bash completion script of stockloc",
          .options = convention_options(),
          .words = {"bash"},
          .run = &run_completion};
}

CommandSpec manual_command() {
  // The one empty usage makes print_command_help print a usage line with just the command name; an
  // empty list would print none.
  return {.name = "manual",
          .usage = {""},
          .summary = "prints the man page of stockloc (troff)",
          .options = convention_options(),
          .run = &run_manual};
}

}  // namespace stockloc::host
