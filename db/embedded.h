// Files of db/ built into the library (schemas, sample data), by their path under db/.
#pragma once

#include <string_view>

namespace stockloc::db {

// The text of an embedded file such as "schema/sqlite.sql"; throws Error for an unknown name.
std::string_view embedded_file(std::string_view path);

}  // namespace stockloc::db
