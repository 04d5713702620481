// Reading and editing ODBC connection strings ("Key=value;Key=value"). Keys compare in any
// case; a value in braces may hold ";".
#pragma once

#include <string>
#include <string_view>

namespace stockloc::db {

// A value as a connection string writes it: in braces when it holds ";", "{" or "}".
std::string attribute_value(std::string_view value);

// The connection string with the attribute `key` set to `value` (written as attribute_value
// writes it): replaced where it is, otherwise added at the end.
std::string with_attribute(std::string_view connection, std::string_view key,
                           std::string_view value);

// The connection string without the attribute `key`.
std::string without_attribute(std::string_view connection, std::string_view key);

// The value of the attribute `key`, braces removed; empty when it is absent.
std::string attribute(std::string_view connection, std::string_view key);

// The connection string with the options measured best for the driver it names, where it does
// not set them itself: psqlODBC (a Driver naming PostgreSQL) with UseServerSidePrepare=0, which
// sends each statement in one message with its values in place, 5 to 10 % faster per call
// (docs/performance.md); with `prepared` (the host keeps statements prepared between calls,
// include/stockloc_statement_cache.h) UseServerSidePrepare=1, without which psqlODBC prepares
// nothing on the server. Any other string is returned as it is.
std::string with_driver_defaults(std::string_view connection, bool prepared = false);

// The connection string with every secret replaced by "***", for messages: the value of each
// Pwd or Password attribute, and the password inside psqlODBC's Pqopt (libpq's "password=..."
// among its options), keys in any case.
std::string redacted(std::string_view connection);

// Whether the connection string holds a secret that redacted() hides.
bool has_secret(std::string_view connection);

}  // namespace stockloc::db
