/* stockloc_engine_limit: the statements of recorded calls (bench/harness/engine_recording.h)
 * run again through the engine's own C API (sqlite3, libpq), each text prepared once per
 * connection and executed again with the recorded values, fetching the same rows: the least
 * that a call's statements cost on the engine, without ODBC and without our code.
 *
 *   stockloc_engine_limit [--seconds 1] [--min-calls 5] [--csv FILE] RECORDING
 *
 * Every call of every kind runs once first and its rows are compared with the recorded ones
 * (a difference ends the program: status 1, the statement named). Then the calls of each
 * kind run in turn for about --seconds (at least --min-calls), each timed whole; the median
 * per kind goes to FILE (or standard output) as a CSV row:
 *   engine,shape,stock_rows,entry,function,calls,statements_per_call,engine_limit_us
 * With --seconds 0 the calls are only compared. Standard error says what was compared. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "engines.h"
#include "recording.h"

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static int measure_dataset(const struct el_recording* recording, const struct el_dataset* d,
                           double seconds, size_t min_calls, FILE* csv) {
  const struct el_engine* engines[] = {&el_sqlite, &el_postgresql};
  const struct el_engine* engine = NULL;
  char error[2048];
  void* connection;
  size_t i, k;
  for (i = 0; i < sizeof engines / sizeof *engines; ++i)
    if (strcmp(engines[i]->name, d->engine) == 0) engine = engines[i];
  if (!engine) {
    fprintf(stderr, "stockloc_engine_limit: no engine \"%s\"\n", d->engine);
    return -1;
  }
  connection = engine->open(d->connect, error, sizeof error);
  if (!connection) {
    fprintf(stderr, "stockloc_engine_limit: %s\n", error);
    return -1;
  }
  for (i = 0; i < d->session_count; ++i) {
    if (engine->execute(connection, d->session[i], error, sizeof error) != 0) {
      fprintf(stderr, "stockloc_engine_limit: %s\n", error);
      engine->close(connection);
      return -1;
    }
  }
  for (k = 0; k < d->kind_count; ++k) {
    const struct el_kind* kind = &d->kinds[k];
    size_t statements = 0, rows = 0, n = 0, room = 64;
    double *times, begin, median = 0;
    for (i = 0; i < kind->call_count; ++i) {
      size_t s;
      if (el_run_call(engine, connection, recording, &kind->calls[i], 1, error, sizeof error) !=
          0) {
        fprintf(stderr, "stockloc_engine_limit: %s, %s %s, call %zu: %s\n", d->engine, kind->entry,
                kind->function, i + 1, error);
        engine->close(connection);
        return -1;
      }
      statements += kind->calls[i].statement_count;
      for (s = 0; s < kind->calls[i].statement_count; ++s)
        rows += kind->calls[i].statements[s].row_count;
    }
    fprintf(stderr,
            "%s, %s, %llu stock rows, %s %s: %zu calls compared (%zu statements, %zu rows)\n",
            d->engine, d->shape, d->stock_rows, kind->entry, kind->function, kind->call_count,
            statements, rows);
    if (seconds <= 0 || kind->call_count == 0) continue;
    times = malloc(room * sizeof *times);
    begin = now_us();
    while (times && (n < min_calls || now_us() - begin < seconds * 1e6)) {
      double start;
      if (n == room) {
        double* grown = realloc(times, 2 * room * sizeof *times);
        if (!grown) break;
        times = grown;
        room *= 2;
      }
      start = now_us();
      if (el_run_call(engine, connection, recording, &kind->calls[n % kind->call_count], 0, error,
                      sizeof error) != 0) {
        fprintf(stderr, "stockloc_engine_limit: %s %s: %s\n", kind->entry, kind->function, error);
        free(times);
        engine->close(connection);
        return -1;
      }
      times[n++] = now_us() - start;
    }
    if (n > 0) {
      qsort(times, n, sizeof *times, by_value);
      median = times[n / 2];
    }
    free(times);
    fprintf(csv, "%s,%s,%llu,%s,\"%s\",%zu,%.1f,%.1f\n", d->engine, d->shape, d->stock_rows,
            kind->entry, kind->function, n, (double)statements / (double)kind->call_count, median);
  }
  engine->close(connection);
  return 0;
}

int main(int argc, char** argv) {
  double seconds = 1;
  size_t min_calls = 5, i;
  const char *csv_path = NULL, *path = NULL;
  struct el_recording recording;
  char error[512];
  FILE* csv = stdout;
  int status = 0;
  for (i = 1; i < (size_t)argc; ++i) {
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < (size_t)argc)
      seconds = atof(argv[++i]);
    else if (strcmp(argv[i], "--min-calls") == 0 && i + 1 < (size_t)argc)
      min_calls = (size_t)strtoul(argv[++i], NULL, 10);
    else if (strcmp(argv[i], "--csv") == 0 && i + 1 < (size_t)argc)
      csv_path = argv[++i];
    else if (argv[i][0] != '-' && !path)
      path = argv[i];
    else {
      fprintf(stderr,
              "usage: stockloc_engine_limit [--seconds S] [--min-calls N] [--csv FILE] "
              "RECORDING\n");
      return 2;
    }
  }
  if (!path) {
    fprintf(stderr, "stockloc_engine_limit: no recording named\n");
    return 2;
  }
  if (el_read_recording(path, &recording, error, sizeof error) != 0) {
    fprintf(stderr, "stockloc_engine_limit: %s: %s\n", path, error);
    return 1;
  }
  if (csv_path && !(csv = fopen(csv_path, "w"))) {
    fprintf(stderr, "stockloc_engine_limit: cannot write %s\n", csv_path);
    el_free_recording(&recording);
    return 1;
  }
  if (seconds > 0)
    fprintf(csv,
            "engine,shape,stock_rows,entry,function,calls,statements_per_call,"
            "engine_limit_us\n");
  for (i = 0; i < recording.dataset_count && status == 0; ++i)
    if (measure_dataset(&recording, &recording.datasets[i], seconds, min_calls, csv) != 0)
      status = 1;
  if (csv != stdout) fclose(csv);
  el_free_recording(&recording);
  return status;
}
