/* A recording of calls' statements (the format: bench/harness/engine_recording.h), read
 * into memory. Every statement text is held once (texts[]); statements name theirs by
 * number, so that an engine can keep one prepared statement per text and connection. */
#ifndef STOCKLOC_ENGINE_LIMIT_RECORDING_H
#define STOCKLOC_ENGINE_LIMIT_RECORDING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct el_string {
  char* bytes; /* NUL-terminated too; null for none (SQL NULL) */
  size_t length;
};

struct el_statement {
  size_t text;        /* into el_recording.texts */
  size_t parameters;  /* the number of ? markers, of the text */
  size_t fetches;     /* fetch calls made, the last one perhaps past the end */
  size_t value_count; /* bound values, parameter 1 first */
  struct el_string* values;
  size_t row_count, column_count;
  struct el_string* cells; /* row_count x column_count, row after row */
};

struct el_call {
  size_t statement_count;
  struct el_statement* statements;
};

struct el_kind {
  char *entry, *function;
  size_t call_count;
  struct el_call* calls;
};

struct el_dataset {
  char engine[16]; /* "sqlite", "postgresql" */
  unsigned long long stock_rows;
  char *shape, *connect;
  size_t session_count;
  char** session;
  size_t kind_count;
  struct el_kind* kinds;
};

struct el_recording {
  size_t text_count;
  char** texts;
  size_t dataset_count;
  struct el_dataset* datasets;
};

/* Reads the file at `path` into *recording. Returns 0, or -1 with a message in `error`. */
int el_read_recording(const char* path, struct el_recording* recording, char* error,
                      size_t error_size);
void el_free_recording(struct el_recording* recording);

/* The ? markers of a text outside its quoted literals: the values it binds. */
size_t el_markers(const char* text);

#ifdef __cplusplus
}
#endif

#endif
