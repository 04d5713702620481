/*
 * stockloc_fields.h: helpers for hosts in C (and C++) that fill the fixed-width fields of
 * stockloc.h from C strings and read them back. Inline functions only: nothing to link, no
 * allocation, no locale, safe from any thread.
 *
 *   stockloc_put_text(field, width, value)
 *       a C string into a text field: left-aligned, padded with spaces.
 *   stockloc_put_digits(field, width, decimals, value)
 *   stockloc_put_signed_digits(field, width, decimals, value)
 *       a decimal string ("1250.5", "007", ".25"; signed: also "-3" and "+3") into a digits
 *       field: "1250.5" into digits 11.3 is "00001250500". Leading zeros of the integer part
 *       and trailing zeros of the fraction take no room.
 *   stockloc_get_digits(field, width, decimals, out, out_size)
 *   stockloc_get_signed_digits(field, width, decimals, out, out_size)
 *       a digits field back as a C string with all the field's decimals: "00001250500" as
 *       digits 11.3 is "1250.500", a signed "0000000300p" is "-3.000". As the entries read
 *       fields, a character other than "0" to "9" counts as 0. out needs
 *       STOCKLOC_DECIMAL_TEXT_SIZE(width) characters at most.
 *
 * Every function returns 1 when it did its work and 0 when the value does not fit: a text
 * longer than the field, a number with more integer digits or decimals than the field holds,
 * a sign in an unsigned field, anything but a decimal number, or an out buffer too small.
 * On 0 nothing has been written: a value is never cut to fit.
 */
#ifndef STOCKLOC_FIELDS_H
#define STOCKLOC_FIELDS_H

#include <stddef.h>
#include <string.h>

/* Characters of the longest decimal string of a digits field of `width` characters, with its
 * NUL: sign, a "0" before the point when every digit is a decimal, the point, the NUL. */
#define STOCKLOC_DECIMAL_TEXT_SIZE(width) ((width) + 4)

/* A negative signed field has this added to its last digit: "0" to "9" become "p" to "y". */
#define STOCKLOC_NEGATIVE_BIAS 0x40

static inline int stockloc_put_text(char* field, size_t width, const char* value) {
  const size_t length = strlen(value);
  if (length > width) return 0;
  memcpy(field, value, length);
  memset(field + length, ' ', width - length);
  return 1;
}

static inline int stockloc_is_digit_(char c) { return c >= '0' && c <= '9'; }

static inline int stockloc_put_number_(char* field, size_t width, size_t decimals,
                                       const char* value, int is_signed) {
  const char* p = value;
  const char* whole;
  const char* fraction = p;
  size_t whole_length;
  size_t fraction_length = 0;
  int negative = 0;
  if (decimals > width) return 0;
  if (*p == '-' || *p == '+') {
    if (!is_signed) return 0;
    negative = *p == '-';
    ++p;
  }
  whole = p;
  while (stockloc_is_digit_(*p)) ++p;
  whole_length = (size_t)(p - whole);
  if (*p == '.') {
    fraction = ++p;
    while (stockloc_is_digit_(*p)) ++p;
    fraction_length = (size_t)(p - fraction);
  }
  if (*p != '\0' || whole_length + fraction_length == 0) return 0;
  while (whole_length > 0 && *whole == '0') {
    ++whole;
    --whole_length;
  }
  while (fraction_length > 0 && fraction[fraction_length - 1] == '0') --fraction_length;
  if (whole_length > width - decimals || fraction_length > decimals) return 0;
  memset(field, '0', width);
  memcpy(field + (width - decimals - whole_length), whole, whole_length);
  memcpy(field + (width - decimals), fraction, fraction_length);
  /* Zero carries no sign. */
  if (negative && whole_length + fraction_length > 0)
    field[width - 1] = (char)(field[width - 1] + STOCKLOC_NEGATIVE_BIAS);
  return 1;
}

static inline int stockloc_put_digits(char* field, size_t width, size_t decimals,
                                      const char* value) {
  return stockloc_put_number_(field, width, decimals, value, 0);
}

static inline int stockloc_put_signed_digits(char* field, size_t width, size_t decimals,
                                             const char* value) {
  return stockloc_put_number_(field, width, decimals, value, 1);
}

/* The digit at position i as the entries read it: the sign taken off a signed field's last
 * character, a character other than "0" to "9" read as "0". */
static inline char stockloc_digit_at_(const char* field, size_t width, size_t i, int is_signed) {
  char c = field[i];
  if (is_signed && i == width - 1 && c >= '0' + STOCKLOC_NEGATIVE_BIAS &&
      c <= '9' + STOCKLOC_NEGATIVE_BIAS)
    c = (char)(c - STOCKLOC_NEGATIVE_BIAS);
  return stockloc_is_digit_(c) ? c : '0';
}

static inline int stockloc_get_number_(const char* field, size_t width, size_t decimals,
                                       int is_signed, char* out, size_t out_size) {
  size_t integer_digits;
  size_t first = 0; /* the first integer digit shown: leading zeros are not, but one digit is */
  size_t length;
  size_t i;
  int negative = 0;
  if (decimals > width) return 0;
  integer_digits = width - decimals;
  if (is_signed && width > 0 && field[width - 1] >= '0' + STOCKLOC_NEGATIVE_BIAS &&
      field[width - 1] <= '9' + STOCKLOC_NEGATIVE_BIAS) {
    /* Zero carries no sign. */
    for (i = 0; i < width && !negative; ++i)
      negative = stockloc_digit_at_(field, width, i, is_signed) != '0';
  }
  while (first + 1 < integer_digits && stockloc_digit_at_(field, width, first, is_signed) == '0')
    ++first;
  length = (size_t)negative + (integer_digits == 0 ? 1 : integer_digits - first) +
           (decimals > 0 ? 1 + decimals : 0);
  if (length >= out_size) return 0;
  length = 0;
  if (negative) out[length++] = '-';
  if (integer_digits == 0) out[length++] = '0';
  for (i = first; i < integer_digits; ++i)
    out[length++] = stockloc_digit_at_(field, width, i, is_signed);
  if (decimals > 0) {
    out[length++] = '.';
    for (i = integer_digits; i < width; ++i)
      out[length++] = stockloc_digit_at_(field, width, i, is_signed);
  }
  out[length] = '\0';
  return 1;
}

static inline int stockloc_get_digits(const char* field, size_t width, size_t decimals, char* out,
                                      size_t out_size) {
  return stockloc_get_number_(field, width, decimals, 0, out, out_size);
}

static inline int stockloc_get_signed_digits(const char* field, size_t width, size_t decimals,
                                             char* out, size_t out_size) {
  return stockloc_get_number_(field, width, decimals, 1, out, out_size);
}

#endif /* STOCKLOC_FIELDS_H */
