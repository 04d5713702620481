/* PostgreSQL through libpq: PQprepare once per text (its ? markers as $1, $2, ...), then
 * PQexecPrepared with the values as text on every use, the rows read from its result. */
#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engines.h"

/* The server holds the prepared statements under names made from their text numbers; only a flag
   for each is kept here. values and lengths are scratch arrays of value_room entries, reused so
   that an execution seldom has to allocate. */
struct postgresql_connection {
  PGconn* pg;
  size_t texts;
  char* prepared; /* by text number, `texts` of them: 1 once prepared */
  const char** values;
  int* lengths;
  size_t value_room;
};

/* Also takes a connection that open_postgresql gave up on: calloc left the arrays null, and
   PQfinish accepts null. */
static void close_postgresql(void* p) {
  struct postgresql_connection* c = p;
  if (!c) return;
  PQfinish(c->pg);
  free(c->prepared);
  free(c->values);
  free(c->lengths);
  free(c);
}

static void* open_postgresql(const char* connect, char* error, size_t error_size) {
  struct postgresql_connection* c = calloc(1, sizeof *c);
  if (!c) {
    snprintf(error, error_size, "out of memory");
    return NULL;
  }
  c->pg = PQconnectdb(connect);
  /* PQconnectdb returns an object even when connecting fails, and null only when out of memory,
     for which PQstatus reports a bad connection. The message belongs to that object, so it is
     copied out before the close. */
  if (PQstatus(c->pg) != CONNECTION_OK) {
    snprintf(error, error_size, "connecting: %s", c->pg ? PQerrorMessage(c->pg) : "out of memory");
    close_postgresql(c);
    return NULL;
  }
  return c;
}

static int execute_postgresql(void* p, const char* sql, char* error, size_t error_size) {
  struct postgresql_connection* c = p;
  PGresult* result = PQexec(c->pg, sql);
  const ExecStatusType status = PQresultStatus(result);
  /* A session statement may return rows or none, so both statuses count as success. */
  int failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
  if (failed) snprintf(error, error_size, "%s: %s", sql, PQerrorMessage(c->pg));
  PQclear(result);
  return failed ? -1 : 0;
}

/* The text with each ? marker outside quoted literals written $1, $2, ... */
static char* numbered(const char* text) {
  /* Must find the same markers as el_markers, whose count is passed to PQprepare. For example, a =
     '?' AND b = ? becomes a = '?' AND b = $1. A one-byte marker that becomes $100 takes four
     bytes, hence the size of the buffer. */
  size_t length = strlen(text), n = 0, at = 0;
  int literal = 0;
  char* out = malloc(length * 4 + 1);
  if (!out) return NULL;
  for (; *text; ++text) {
    /* A doubled quote inside a literal flips the flag twice, which leaves it as it was. */
    if (*text == '\'') literal = !literal;
    if (*text == '?' && !literal)
      at += (size_t)sprintf(out + at, "$%zu", ++n);
    else
      out[at++] = *text;
  }
  out[at] = '\0';
  return out;
}

struct postgresql_rows {
  PGresult* result;
  size_t row;
};

/* PQexecPrepared has already brought the whole result into memory, so moving to a row only stores
   its index and cannot fail. */
static int postgresql_row(void* p, size_t n, char* error, size_t error_size) {
  struct postgresql_rows* r = p;
  (void)error;
  (void)error_size;
  r->row = n;
  return n < (size_t)PQntuples(r->result) ? 1 : 0;
}

static void postgresql_cell(void* p, size_t column, const char** bytes, size_t* length) {
  struct postgresql_rows* r = p;
  const int row = (int)r->row, i = (int)column;
  /* A column the result does not have reads as NULL, so a check reports it wherever the recording
     holds a value. */
  if (i >= PQnfields(r->result) || PQgetisnull(r->result, row, i)) {
    *bytes = NULL;
    *length = 0;
    return;
  }
  *bytes = PQgetvalue(r->result, row, i);
  *length = (size_t)PQgetlength(r->result, row, i);
}

/* Prepares the text if this connection has not done so, points the scratch arrays at the recorded
   values, executes, and lets el_fetch walk the result. */
static int run_postgresql(void* p, const struct el_recording* recording,
                          const struct el_statement* s, int check, char* error, size_t error_size) {
  struct postgresql_connection* c = p;
  char name[32];
  struct postgresql_rows rows;
  struct el_rows fetch;
  ExecStatusType status;
  size_t i;
  int result;
  snprintf(name, sizeof name, "s%zu", s->text);
  /* Grows the flags past the text's number: text 70 on a new connection makes room for 134.
     realloc leaves the added part undefined, so it is zeroed to mean not prepared. */
  if (s->text >= c->texts) {
    const size_t more = s->text + 64;
    char* grown = realloc(c->prepared, more);
    if (!grown) {
      snprintf(error, error_size, "out of memory");
      return -1;
    }
    memset(grown + c->texts, 0, more - c->texts);
    c->prepared = grown;
    c->texts = more;
  }
  if (!c->prepared[s->text]) {
    char* text = numbered(recording->texts[s->text]);
    /* No parameter types are given, so the server infers them from the statement. */
    PGresult* prepared = text ? PQprepare(c->pg, name, text, (int)s->parameters, NULL) : NULL;
    /* A null result, from a failed allocation or from libpq itself, has the status of a fatal
       error, so this one test covers it too. */
    const int ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    if (!ok)
      snprintf(error, error_size, "preparing %s: %s", recording->texts[s->text],
               PQerrorMessage(c->pg));
    PQclear(prepared);
    free(text);
    if (!ok) return -1;
    /* Set only after success; a text that failed to prepare is not taken for a prepared one later. */
    c->prepared[s->text] = 1;
  }
  if (s->parameters > c->value_room) {
    const char** values = realloc(c->values, s->parameters * sizeof *values);
    int* lengths = values ? realloc(c->lengths, s->parameters * sizeof *lengths) : NULL;
    /* Once realloc succeeds the old block is gone, so the new pointer is stored even if growing
       lengths failed. value_room stays at the old size until both arrays have grown. */
    if (values) c->values = values;
    if (!values || !lengths) {
      snprintf(error, error_size, "out of memory");
      return -1;
    }
    c->lengths = lengths;
    c->value_room = s->parameters;
  }
  /* The pointers are borrowed from the recording. Null bytes send SQL NULL; the others go as text,
     which libpq reads up to the terminator that read_string provides. */
  for (i = 0; i < s->parameters; ++i) {
    c->values[i] = s->values[i].bytes;
    c->lengths[i] = (int)s->values[i].length;
  }
  /* The null formats mark every parameter as text, and the final 0 asks for the results as text,
     the form the recorded cells have. */
  rows.result = PQexecPrepared(c->pg, name, (int)s->parameters, c->values, c->lengths, NULL, 0);
  rows.row = 0;
  status = PQresultStatus(rows.result);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    snprintf(error, error_size, "executing %s: %s", recording->texts[s->text],
             PQerrorMessage(c->pg));
    PQclear(rows.result);
    return -1;
  }
  fetch.context = &rows;
  fetch.row = postgresql_row;
  fetch.cell = postgresql_cell;
  /* The cells point into the result, so it is cleared only after el_fetch is done with them. */
  result = el_fetch(recording, s, &fetch, check, error, error_size);
  PQclear(rows.result);
  return result;
}

const struct el_engine el_postgresql = {"postgresql", open_postgresql, execute_postgresql,
                                        run_postgresql, close_postgresql};
