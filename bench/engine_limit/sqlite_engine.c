/* SQLite through sqlite3: sqlite3_prepare_v3 (persistent) once per text, then bind, step,
 * sqlite3_reset and sqlite3_clear_bindings on every use. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

#include "engines.h"

/* Owns the database handle and the compiled statements. A null slot means that its text has not
   been prepared on this connection. */
struct sqlite_connection {
  sqlite3* db;
  size_t texts;
  sqlite3_stmt** prepared; /* by text number, `texts` of them */
};

static void close_sqlite(void* p) {
  struct sqlite_connection* c = p;
  size_t i;
  if (!c) return;
  /* Statements go before the handle, since sqlite3_close refuses to close a database that still
     has some. Finalizing a null slot does nothing. */
  for (i = 0; c->prepared && i < c->texts; ++i) sqlite3_finalize(c->prepared[i]);
  free(c->prepared);
  sqlite3_close(c->db);
  free(c);
}

static void* open_sqlite(const char* connect, char* error, size_t error_size) {
  struct sqlite_connection* c = calloc(1, sizeof *c);
  /* The setting is for the whole process, so it is made once, ahead of the first sqlite3_open_v2,
     which initializes the library. */
  static int configured = 0;
  if (!configured) {
    /* As the hosts set the process up: no count of allocated memory (one mutex of the process
     * per allocation). Refused once SQLite is initialized. */
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    configured = 1;
  }
  if (!c) {
    snprintf(error, error_size, "out of memory");
    return NULL;
  }
  /* Without the create flag, a missing file is an error and not a new, empty database. A failed
     open usually still yields a handle, which carries the message and has to be closed, in that
     order. */
  if (sqlite3_open_v2(connect, &c->db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) {
    snprintf(error, error_size, "opening %s: %s", connect,
             c->db ? sqlite3_errmsg(c->db) : "out of memory");
    close_sqlite(c);
    return NULL;
  }
  return c;
}

static int execute_sqlite(void* p, const char* sql, char* error, size_t error_size) {
  struct sqlite_connection* c = p;
  char* message = NULL;
  if (sqlite3_exec(c->db, sql, NULL, NULL, &message) == SQLITE_OK) return 0;
  /* SQLite allocates the message, so sqlite3_free must release it; it may still be null, and then
     the handle's own message is used. */
  snprintf(error, error_size, "%s: %s", sql, message ? message : sqlite3_errmsg(c->db));
  sqlite3_free(message);
  return -1;
}

struct sqlite_rows {
  sqlite3* db;
  sqlite3_stmt* statement;
};

/* SQLite only steps forward, so n is ignored: this relies on el_fetch asking for rows 0, 1, 2 and
   so on, once each. */
static int sqlite_row(void* p, size_t n, char* error, size_t error_size) {
  struct sqlite_rows* r = p;
  int stepped = sqlite3_step(r->statement);
  (void)n;
  if (stepped == SQLITE_ROW) return 1;
  if (stepped == SQLITE_DONE) return 0;
  snprintf(error, error_size, "sqlite3_step: %s", sqlite3_errmsg(r->db));
  return -1;
}

/* The text is asked for before its length, because that call may convert the value and the length
   must be that of the converted text. The pointer holds only until the next step or reset. */
static void sqlite_cell(void* p, size_t column, const char** bytes, size_t* length) {
  struct sqlite_rows* r = p;
  const int i = (int)column;
  *bytes = (const char*)sqlite3_column_text(r->statement, i);
  *length = *bytes ? (size_t)sqlite3_column_bytes(r->statement, i) : 0;
}

/* Prepares the text on its first use, binds the recorded values, steps through el_fetch, and
   leaves the statement reset for its next use. */
static int run_sqlite(void* p, const struct el_recording* recording, const struct el_statement* s,
                      int check, char* error, size_t error_size) {
  struct sqlite_connection* c = p;
  sqlite3_stmt** statement;
  struct sqlite_rows rows;
  struct el_rows fetch;
  size_t i;
  int result;
  /* Makes room up to 64 slots beyond what this text needs: text 10 on a new connection gives 74.
     The new slots are set to null because realloc leaves them undefined. */
  if (s->text >= c->texts) {
    const size_t more = s->text + 64;
    sqlite3_stmt** grown = realloc(c->prepared, more * sizeof *grown);
    if (!grown) {
      snprintf(error, error_size, "out of memory");
      return -1;
    }
    for (i = c->texts; i < more; ++i) grown[i] = NULL;
    c->prepared = grown;
    c->texts = more;
  }
  statement = &c->prepared[s->text];
  /* When preparing fails SQLite sets the slot to null, so it still reads as not prepared. */
  if (!*statement && sqlite3_prepare_v3(c->db, recording->texts[s->text], -1,
                                        SQLITE_PREPARE_PERSISTENT, statement, NULL) != SQLITE_OK) {
    snprintf(error, error_size, "preparing %s: %s", recording->texts[s->text],
             sqlite3_errmsg(c->db));
    return -1;
  }
  /* SQLite numbers parameters from 1. SQLITE_STATIC makes it use the recorded bytes without
     copying, so the recording must stay in memory while they are bound. */
  for (i = 0; i < s->parameters; ++i) {
    const struct el_string* v = &s->values[i];
    const int bound = v->bytes ? sqlite3_bind_text(*statement, (int)i + 1, v->bytes, (int)v->length,
                                                   SQLITE_STATIC)
                               : sqlite3_bind_null(*statement, (int)i + 1);
    if (bound != SQLITE_OK) {
      snprintf(error, error_size, "binding: %s", sqlite3_errmsg(c->db));
      return -1;
    }
  }
  rows.db = c->db;
  rows.statement = *statement;
  fetch.context = &rows;
  fetch.row = sqlite_row;
  fetch.cell = sqlite_cell;
  /* A statement never fetched from is run all the same, as executing it through a driver does. */
  if (s->fetches == 0 && sqlite3_step(*statement) == SQLITE_ERROR) {
    snprintf(error, error_size, "sqlite3_step: %s", sqlite3_errmsg(c->db));
    result = -1;
  } else {
    result = el_fetch(recording, s, &fetch, check, error, error_size);
  }
  /* Done whether or not the rows matched: SQLite refuses new values for a statement that has been
     stepped and not reset. Resetting keeps the bindings, so clearing them is a step of its own,
     which drops the pointers into the recording. */
  sqlite3_reset(*statement);
  sqlite3_clear_bindings(*statement);
  return result;
}

const struct el_engine el_sqlite = {"sqlite", open_sqlite, execute_sqlite, run_sqlite,
                                    close_sqlite};
