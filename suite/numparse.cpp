// Stand-in for the suite's NUMPARSE: the text of a number (18 characters) into signed
// digits 18.8. Blank is zero; a text that is not a number gives zero and result 1.
#include <optional>

#include "common/fields.h"
#include "common/numeric_text.h"
#include "stockloc_suite.h"

extern "C" STOCKLOC_EXPORT int NUMPARSE(char* numparse_text, char* numparse_value) {
  using namespace stockloc;
  TextRef<STOCKLOC_NUMPARSE_TEXT_LEN> text(numparse_text);
  SignedDigitsRef<STOCKLOC_NUMPARSE_VALUE_LEN, STOCKLOC_NUMPARSE_DECIMALS> value(numparse_value);
  std::optional<Decimal> number = parse_number(text.view());
  value.set(number.value_or(Decimal{}));
  return number ? 0 : 1;
}
