// Editing ODBC connection strings ("Key=value;Key=value").
#ifndef STOCKLOC_TESTS_SUPPORT_CONNECTION_STRING_H
#define STOCKLOC_TESTS_SUPPORT_CONNECTION_STRING_H

#include <string>
#include <string_view>

namespace stockloc::testsupport {

// The connection string with the attribute `key` (any case) set to `value`: replaced where it
// is, otherwise added at the end. A value holding ";", "{" or "}" is put in braces.
std::string with_attribute(std::string_view connection, std::string_view key,
                           std::string_view value);

// The connection string without the attribute `key` (any case).
std::string without_attribute(std::string_view connection, std::string_view key);

// The value of the attribute `key` (any case), braces removed; empty when it is absent.
std::string attribute(std::string_view connection, std::string_view key);

// The connection string with any password replaced by "***", for messages.
std::string redacted(std::string_view connection);

}  // namespace stockloc::testsupport

#endif
