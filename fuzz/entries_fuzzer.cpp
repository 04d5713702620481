// Each entry over a small SQLite database: the sample data set, created once. The first byte
// of an input chooses the entry (and gives its function code to STKAVAIL and LOCOCCUP as the
// rest of the bytes may overwrite it); the rest fills the entry's parameter fields in order.
// Whatever the fields hold, the call returns with a five-digit return code and the
// sanitizers see nothing.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/loader.h"
#include "stockloc.h"

namespace {

SQLHENV env = SQL_NULL_HENV;
SQLHDBC dbc = SQL_NULL_HDBC;
stockloc_stkavail_fn stkavail = nullptr;
stockloc_lococcup_fn lococcup = nullptr;
stockloc_rsvcheck_fn rsvcheck = nullptr;
std::string database_file;

template <class Fn>
Fn entry(const char* name) {
  const std::string path = std::string(STOCKLOC_FUZZ_SUITE_ROOT) + "/PGMS/STK/" + name + ".so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* fn = library ? dlsym(library, name) : nullptr;
  if (!fn) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    std::abort();
  }
  return reinterpret_cast<Fn>(fn);
}

void remove_database() { std::remove(database_file.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  database_file =
      std::string(tmp ? tmp : "/tmp") + "/stockloc-fuzz-" + std::to_string(getpid()) + ".db";
  std::atexit(remove_database);
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string connect = "Driver=SQLite3;Database=" + database_file;
  SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS,
                                 nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(r)) {
    std::fprintf(stderr, "cannot connect: %s\n", connect.c_str());
    std::abort();
  }
  stockloc::db::configure_session(dbc, stockloc::db::Engine::sqlite);
  stockloc::db::create_schema(dbc, stockloc::db::Engine::sqlite);
  stockloc::db::load_sample(dbc);
  stkavail = entry<stockloc_stkavail_fn>("STKAVAIL");
  lococcup = entry<stockloc_lococcup_fn>("LOCOCCUP");
  rsvcheck = entry<stockloc_rsvcheck_fn>("RSVCHECK");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Room for the widest list of fields: 13 own fields of LOCOCCUP, then the context.
  std::array<char, 256> buffer;
  std::memset(buffer.data(), ' ', buffer.size());
  const std::uint8_t choice = data[0];
  std::memcpy(buffer.data(), data + 1, std::min(size - 1, buffer.size()));

  static constexpr const char* kLococcupCodes = "123456ABCDEFGHI";
  char* p = buffer.data();
  auto field = [&p](std::size_t width) {
    char* f = p;
    p += width;
    return f;
  };
  char code[6] = {'?', '?', '?', '?', '?', 0};
  char company[2] = {'0', '1'};
  char unit[8] = {'N', 'O', 'R', 'T', 'E', ' ', ' ', ' '};
  char db_kind[15];
  std::memset(db_kind, ' ', sizeof db_kind);

  switch (choice % 3) {
    case 0: {
      char* f[10];
      const std::size_t widths[10] = {1, 10, 16, 10, 15, 8, 11, 1, 1, 15};
      for (int i = 0; i < 10; ++i) f[i] = field(widths[i]);
      if (choice & 0x80) f[0][0] = static_cast<char>('1' + (choice >> 2) % 6);
      stkavail(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], code, company, unit,
               db_kind, &env, &dbc);
      break;
    }
    case 1: {
      char* f[13];
      const std::size_t widths[13] = {1, 16, 10, 15, 11, 1, 1, 5, 1, 5, 11, 11, 11};
      for (int i = 0; i < 13; ++i) f[i] = field(widths[i]);
      if (choice & 0x80) f[0][0] = kLococcupCodes[(choice >> 2) % 15];
      lococcup(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12],
               code, company, unit, db_kind, &env, &dbc);
      break;
    }
    case 2: {
      char* f[6];
      const std::size_t widths[6] = {10, 10, 1, 1, 8, 15};
      for (int i = 0; i < 6; ++i) f[i] = field(widths[i]);
      rsvcheck(f[0], f[1], f[2], f[3], f[4], f[5], code, company, unit, db_kind, &env, &dbc);
      break;
    }
  }
  for (int i = 0; i < 5; ++i)
    if (code[i] < '0' || code[i] > '9') __builtin_trap();
  return 0;
}
