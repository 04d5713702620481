// The options every command takes, read from the command line into SessionOptions
// (session.h): the connection (--connect, --dsn, --timeout, --trace, --odbc-trace), the suite
// tree (--suite-root) and the output (--json, --csv, --quiet), besides --help and --version.
#pragma once

#include <string_view>
#include <vector>

#include "host/cli/options.h"
#include "host/session/session.h"

namespace stockloc::host {

// The options every command takes.
const std::vector<OptionSpec>& session_options();
// The options of the help and the version, which every command takes.
const std::vector<OptionSpec>& convention_options();

// The value of a whole-number option (--jobs, --timeout) from `least` to `most`; a usage
// error otherwise.
long long whole_number_option(std::string_view option, std::string_view value, long long least,
                              long long most);

// Checks the session options (--connect, --dsn and --connect-file exclude each other, --json
// and --csv). The connection: --connect, --dsn or --connect-file; with none of them,
// STOCKLOC_CONNECT or STOCKLOC_DSN from the environment (an empty one is not set); with
// neither, the embedded database. --odbc-trace is refused for a connection string that holds a
// password unless --odbc-trace-secrets is given, which warns instead.
SessionOptions read_session_options(const Arguments& arguments);

}  // namespace stockloc::host
