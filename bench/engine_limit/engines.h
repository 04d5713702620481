/* The engines the program runs statements on, through their own C API, each keeping one
 * prepared statement per text and connection (prepared on the text's first use, executed
 * again with new values on every later one). */
#ifndef STOCKLOC_ENGINE_LIMIT_ENGINES_H
#define STOCKLOC_ENGINE_LIMIT_ENGINES_H

#include <stddef.h>

#include "recording.h"

#ifdef __cplusplus
extern "C" {
#endif

struct el_engine {
  const char* name; /* as the recording names it */
  /* A connection to `connect`; null with a message in `error` when it fails. It keeps its
   * prepared statements by text number (el_statement.text): every recording it runs must
   * number the texts alike. */
  void* (*open)(const char* connect, char* error, size_t error_size);
  /* Runs a session statement. 0, or -1 with a message. */
  int (*execute)(void* connection, const char* sql, char* error, size_t error_size);
  /* Executes `s` with its values, steps through its rows as its fetches did and reads each
   * recorded column of every row as text; with `check`, compares what it fetched with the
   * recorded rows. 0, or -1 with a message (a failed call, or rows unlike the recording). */
  int (*run)(void* connection, const struct el_recording* recording, const struct el_statement* s,
             int check, char* error, size_t error_size);
  void (*close)(void* connection);
};

extern const struct el_engine el_sqlite;
extern const struct el_engine el_postgresql;

/* The engine of that name ("sqlite", "postgresql"), or null. */
const struct el_engine* el_engine_named(const char* name);

/* Runs every statement of `call` in order (engine->run). 0, or -1 with a message. */
int el_run_call(const struct el_engine* engine, void* connection,
                const struct el_recording* recording, const struct el_call* call, int check,
                char* error, size_t error_size);

/* The fetch loop both engines share: `row(context, n)` makes row n current (1: there is one,
 * 0: the rows ended, -1: failed, with a message), `cell(context, column, &bytes, &length)`
 * gives a column of it (bytes null: NULL). Steps as often as the recorded statement fetched;
 * with `check`, every row is compared. */
struct el_rows {
  void* context;
  int (*row)(void* context, size_t n, char* error, size_t error_size);
  void (*cell)(void* context, size_t column, const char** bytes, size_t* length);
};
int el_fetch(const struct el_recording* recording, const struct el_statement* s,
             const struct el_rows* rows, int check, char* error, size_t error_size);

#ifdef __cplusplus
}
#endif

#endif
