// AUXPROGA, AUXPROGB or AUXPROGC for the host's tests (one built per program, REFUSING_<NAME>):
// refuses the requests that STOCKLOC_TEST_REFUSES names, as "PROGRAM REQUEST=CODE" entries
// separated by ";", with the code given, and accepts every other. The request is what the
// program is asked about, its fields trimmed and joined by a space:
//   AUXPROGA TABLE KEY        "AUXPROGA GRLALOCA R02=07001"
//   AUXPROGB LOCATION ITEM    "AUXPROGB R02 PECA-B=07003"
//   AUXPROGC LOCATION         "AUXPROGC R01=07004"
// The stockloc executable runs it from a test suite root (--suite-root), so the test tells it
// what to refuse through the environment.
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

// Sets the code of the entry for `request`, if there is one.
void answer(const std::string& request, char* return_code) {
  const char* list = std::getenv("STOCKLOC_TEST_REFUSES");
  if (!list) return;
  const std::string key = request + "=";
  std::string_view entries(list);
  while (!entries.empty()) {
    const std::size_t end = entries.find(';');
    const std::string_view entry = entries.substr(0, end);
    if (entry.size() == key.size() + STOCKLOC_RETURN_CODE_LEN && entry.starts_with(key)) {
      std::memcpy(return_code, entry.data() + key.size(), STOCKLOC_RETURN_CODE_LEN);
      return;
    }
    entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
  }
}

}  // namespace

#if defined(REFUSING_AUXPROGA)
extern "C" STOCKLOC_EXPORT int AUXPROGA(char*, char*, char*, char*, char* table_name,
                                        char* record_key, char* return_code, char*, char*, char*,
                                        SQLHENV*, SQLHDBC*) {
  answer("AUXPROGA " + trimmed(table_name, STOCKLOC_TABLE_NAME_LEN) + " " +
             trimmed(record_key, STOCKLOC_RECORD_KEY_LEN),
         return_code);
  return 0;
}
#elif defined(REFUSING_AUXPROGB)
extern "C" STOCKLOC_EXPORT int AUXPROGB(char*, char* location, char* item, char*, char* return_code,
                                        char*, char*, char*, SQLHENV*, SQLHDBC*) {
  answer("AUXPROGB " + trimmed(location, STOCKLOC_LOCATION_LEN) + " " +
             trimmed(item, STOCKLOC_ITEM_LEN),
         return_code);
  return 0;
}
#elif defined(REFUSING_AUXPROGC)
extern "C" STOCKLOC_EXPORT int AUXPROGC(char*, char* location, char*, char*, char* return_code,
                                        char*, char*, char*, SQLHENV*, SQLHDBC*) {
  answer("AUXPROGC " + trimmed(location, STOCKLOC_LOCATION_LEN), return_code);
  return 0;
}
#endif
