/*
 * Holds what both engines share: choosing one by name, running a call, and fetching and comparing
 * rows. el_run_call hands each statement to the engine's run, which executes it and calls back
 * into el_fetch with its own row and cell functions. el_fetch drives those two and, when checking,
 * compares each cell through same. A failure leaves its message in the caller's buffer and travels
 * up as -1.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engines.h"

/* Whether `bytes` is a whole number in text (what a driver may write with other digits). */
static int number(const char* bytes, size_t length, double* value) {
  /* The bytes are copied because strtod needs a terminator. Texts of 64 bytes or more do not count
     as numbers, and neither does 12a, where strtod stops before the end. */
  char buffer[64], *end;
  if (length == 0 || length >= sizeof buffer) return 0;
  memcpy(buffer, bytes, length);
  buffer[length] = '\0';
  *value = strtod(buffer, &end);
  return end != buffer && *end == '\0';
}

/* The same value: the same text, or two texts of the same number (the ODBC driver and the
 * engine's API may print a floating-point value with other digits). */
static int same(const struct el_string* recorded, const char* bytes, size_t length) {
  double a, b;
  /* NULL equals only NULL; an empty string has non-null bytes and differs from it. */
  if (!recorded->bytes || !bytes) return !recorded->bytes && !bytes;
  if (recorded->length == length && memcmp(recorded->bytes, bytes, length) == 0) return 1;
  if (!number(recorded->bytes, recorded->length, &a) || !number(bytes, length, &b)) return 0;
  /* The tolerance is relative to the recorded value: 1000 allows a difference below 0.000001. For
     a recorded 0 it is 0, so only the a == b test can accept that. */
  return a == b || (a - b < 1e-9 * (a < 0 ? -a : a) && b - a < 1e-9 * (a < 0 ? -a : a));
}

int el_fetch(const struct el_recording* recording, const struct el_statement* s,
             const struct el_rows* rows, int check, char* error, size_t error_size) {
  size_t fetched = 0, step, column;
  volatile size_t read = 0; /* the columns are read, as a fetch into buffers reads them */
  /* fetches may count the one that found the end: two rows read with three fetches leave the loop
     at the third, with fetched at 2. */
  for (step = 0; step < s->fetches; ++step) {
    int r = rows->row(rows->context, fetched, error, error_size);
    if (r < 0) return -1;
    if (r == 0) break;
    for (column = 0; column < s->column_count; ++column) {
      const char* bytes;
      size_t length;
      rows->cell(rows->context, column, &bytes, &length);
      read += length;
      /* Rows beyond the recorded ones have no cells to compare with, so the index is guarded here
         and the surplus shows in the count below. */
      if (check && fetched < s->row_count &&
          !same(&s->cells[fetched * s->column_count + column], bytes, length)) {
        const struct el_string* want = &s->cells[fetched * s->column_count + column];
        snprintf(error, error_size,
                 "row %zu, column %zu: fetched %s%.*s%s where the recording has %s%.*s%s\n  %s",
                 fetched + 1, column + 1, bytes ? "\"" : "", bytes ? (int)length : 4,
                 bytes ? bytes : "NULL", bytes ? "\"" : "", want->bytes ? "\"" : "",
                 want->bytes ? (int)want->length : 4, want->bytes ? want->bytes : "NULL",
                 want->bytes ? "\"" : "", recording->texts[s->text]);
        return -1;
      }
    }
    ++fetched;
  }
  if (check && fetched != s->row_count) {
    snprintf(error, error_size, "fetched %zu rows where the recording has %zu\n  %s", fetched,
             s->row_count, recording->texts[s->text]);
    return -1;
  }
  return 0;
}

const struct el_engine* el_engine_named(const char* name) {
  if (strcmp(name, el_sqlite.name) == 0) return &el_sqlite;
  if (strcmp(name, el_postgresql.name) == 0) return &el_postgresql;
  return NULL;
}

/* Stops at the first statement that fails, so the message stays that statement's. */
int el_run_call(const struct el_engine* engine, void* connection,
                const struct el_recording* recording, const struct el_call* call, int check,
                char* error, size_t error_size) {
  size_t i;
  for (i = 0; i < call->statement_count; ++i)
    if (engine->run(connection, recording, &call->statements[i], check, error, error_size) != 0)
      return -1;
  return 0;
}
