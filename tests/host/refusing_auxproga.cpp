// AUXPROGA for the host's tests: refuses the records that STOCKLOC_TEST_AUXPROGA_REFUSES
// names, as "TABLE KEY=CODE" entries separated by ";" ("GRLALOCA R02=07001"), with the code
// given; accepts every other request. The stockloc executable runs it from a test suite root
// (--suite-root), so the test tells it what to refuse through the environment.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "stockloc.h"
#include "stockloc_suite.h"

namespace {

std::string trimmed(const char* field, std::size_t width) {
  std::string text(field, width);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace

extern "C" STOCKLOC_EXPORT int AUXPROGA(char*, char*, char*, char*, char* table_name,
                                        char* record_key, char* return_code, char*, char*, char*,
                                        SQLHENV*, SQLHDBC*) {
  const char* list = std::getenv("STOCKLOC_TEST_AUXPROGA_REFUSES");
  if (!list) return 0;
  const std::string record = trimmed(table_name, STOCKLOC_TABLE_NAME_LEN) + " " +
                             trimmed(record_key, STOCKLOC_RECORD_KEY_LEN) + "=";
  std::string_view entries(list);
  while (!entries.empty()) {
    const std::size_t end = entries.find(';');
    const std::string_view entry = entries.substr(0, end);
    if (entry.size() == record.size() + STOCKLOC_RETURN_CODE_LEN && entry.starts_with(record)) {
      std::memcpy(return_code, entry.data() + record.size(), STOCKLOC_RETURN_CODE_LEN);
      return 0;
    }
    entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
  }
  return 0;
}
