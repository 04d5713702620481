// The field moves: whatever characters a digits field holds, what is read from it is
// written back as plain digits (and the sign character) that read as the same value; any
// value written saturates or loses decimals exactly as the move rule says.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/fields.h"

using namespace stockloc;

namespace {

template <std::size_t N, int M, bool Signed>
void round_trip(const std::uint8_t* data, std::size_t size) {
  char field[N];
  std::memset(field, ' ', N);
  std::memcpy(field, data, size < N ? size : N);
  const Decimal v = field_rules::read_digits(field, N, M, Signed);

  char written[N];
  field_rules::write_digits(written, N, M, Signed, v);
  for (std::size_t i = 0; i < N; ++i) {
    const char c = written[i];
    const bool digit = c >= '0' && c <= '9';
    const bool sign = Signed && i + 1 == N && c >= 'p' && c <= 'y';
    if (!digit && !sign) __builtin_trap();
  }
  if (field_rules::read_digits(written, N, M, Signed) != v) __builtin_trap();

  // Any value: decimals beyond M dropped toward zero, the sign dropped when unsigned, the
  // largest value of the field when it is too large.
  if (size >= N + 16) {
    int128 units = 0;
    std::memcpy(&units, data + N, sizeof units);
    units %= int128(1) << 100;
    const Decimal any = Decimal::from_units(units);
    field_rules::write_digits(written, N, M, Signed, any);
    const Decimal back = field_rules::read_digits(written, N, M, Signed);
    Decimal expected = (Signed ? any : any.abs()).truncated(M);
    // The largest value of the field: N nines, the last M of them decimals.
    int128 nines = 1;
    for (std::size_t i = 0; i < N; ++i) nines *= 10;
    nines -= 1;
    int128 scale = 1;
    for (int i = M; i < Decimal::kScale; ++i) scale *= 10;
    const Decimal limit = Decimal::from_units(nines * scale);
    if (expected.abs() > limit) expected = expected.negative() ? Decimal{} - limit : limit;
    if (back != expected) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t kind = data[0];
  ++data;
  --size;
  switch (kind % 6) {
    case 0:
      round_trip<11, 3, false>(data, size);
      break;  // measures
    case 1:
      round_trip<11, 3, true>(data, size);
      break;  // the signed quantity
    case 2:
      round_trip<5, 0, false>(data, size);
      break;  // counts
    case 3:
      round_trip<18, 8, true>(data, size);
      break;  // numparse_value
    case 4:
      round_trip<10, 0, false>(data, size);
      break;  // the order number
    case 5:
      round_trip<8, 0, false>(data, size);
      break;  // dates
  }
  return 0;
}
