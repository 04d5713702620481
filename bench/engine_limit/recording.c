/*
 * Parses a recording into an el_recording and frees it again. After a header with a version
 * number, the input is a run of dataset, session and kind entries, where a session or kind belongs
 * to the dataset last read. Failure is sticky: the first error is kept in the reader and later
 * reads return at once, so callers can make several reads before testing failed. Statement texts
 * from all datasets go into one table, and statements hold indexes into it. If anything fails, all
 * that was read is freed.
 */
#include "recording.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The state of one parse. error is the caller's buffer, and failed is set once and not cleared. */
struct reader {
  FILE* file;
  char* error;
  size_t error_size;
  int failed;
};

/* Only the first failure writes its message; later ones are mostly its consequences and would hide
   the cause. */
static void fail(struct reader* r, const char* format, ...) {
  va_list args;
  if (r->failed) return;
  r->failed = 1;
  va_start(args, format);
  vsnprintf(r->error, r->error_size, format, args);
  va_end(args);
}

/* The memory is zeroed so that el_free_recording can walk an array that was only partly filled. A
   count of 0 still allocates one element, so null always means failure. */
static void* allocate(struct reader* r, size_t count, size_t size) {
  void* p = calloc(count ? count : 1, size);
  if (!p) fail(r, "out of memory");
  return p;
}

/* The next word (letters), into `word`. */
static void read_word(struct reader* r, char* word, size_t size) {
  size_t n = 0;
  int c;
  if (r->failed) return;
  while ((c = getc(r->file)) != EOF && isspace(c)) {
  }
  /* A word too long for the buffer is cut but still consumed to its end. The character that ends
     the word is consumed as well, so a word needs a separator before whatever follows it. */
  while (c != EOF && (isalnum(c) || c == '-' || c == '_')) {
    if (n + 1 < size) word[n++] = (char)c;
    c = getc(r->file);
  }
  word[n] = '\0';
  if (n == 0) fail(r, "the recording ends early or holds something unexpected");
}

/* After an earlier failure read_word leaves the buffer unset, which is why failed is tested before
   the comparison. */
static void expect_word(struct reader* r, const char* wanted) {
  char word[32];
  read_word(r, word, sizeof word);
  if (!r->failed && strcmp(word, wanted) != 0)
    fail(r, "the recording has \"%s\" where \"%s\" belongs", word, wanted);
}

/* Gives 0 on failure, so a loop counted by the result does not run. */
static unsigned long long read_number(struct reader* r) {
  unsigned long long n = 0;
  if (r->failed) return 0;
  if (fscanf(r->file, " %llu", &n) != 1) fail(r, "the recording lacks a number");
  return n;
}

/* "-" (none) or LENGTH:BYTES. */
static struct el_string read_string(struct reader* r) {
  /* The length comes first, so the bytes may hold spaces, quotes or line breaks: 3:a b gives the
     three bytes a, space, b. 0: gives an empty string with non-null bytes, distinct from the null
     of a dash. */
  struct el_string s = {NULL, 0};
  int c;
  if (r->failed) return s;
  while ((c = getc(r->file)) != EOF && isspace(c)) {
  }
  if (c == '-') return s;
  /* This was the first digit of the length, so it goes back for fscanf to read the whole number. */
  ungetc(c, r->file);
  if (fscanf(r->file, "%zu", &s.length) != 1 || getc(r->file) != ':') {
    fail(r, "the recording lacks a string");
    return s;
  }
  /* The extra byte, zeroed by allocate, is the terminator. If the input ends early the buffer is
     still returned, and the caller has to free it. */
  s.bytes = allocate(r, s.length + 1, 1);
  if (s.bytes && fread(s.bytes, 1, s.length, r->file) != s.length)
    fail(r, "the recording ends inside a string");
  return s;
}

/* For strings that must be present: a dash, valid for a value or cell, is a failure here. */
static char* read_text(struct reader* r) {
  struct el_string s = read_string(r);
  if (!s.bytes && !r->failed) fail(r, "the recording lacks a text");
  return s.bytes;
}

/* A doubled quote inside a literal flips the flag twice and so changes nothing: in x = 'it''s ?'
   AND y = ? only the last marker counts. */
size_t el_markers(const char* text) {
  size_t n = 0;
  int literal = 0;
  for (; *text; ++text) {
    if (*text == '\'') literal = !literal;
    if (*text == '?' && !literal) ++n;
  }
  return n;
}

/* Takes ownership of text: it is either stored in the table or freed, so the caller must not use
   it afterwards. The 0 returned on failure is no real index, but the failed reader makes the whole
   recording be dropped. */
static size_t intern(struct reader* r, struct el_recording* rec, char* text, size_t* room) {
  size_t i;
  for (i = 0; i < rec->text_count; ++i) {
    if (strcmp(rec->texts[i], text) == 0) {
      free(text);
      return i;
    }
  }
  if (rec->text_count == *room) {
    /* The table doubles from 64 entries. Its capacity lives in el_read_recording, since the table
       spans all datasets. */
    size_t more = *room ? 2 * *room : 64;
    char** grown = realloc(rec->texts, more * sizeof *grown);
    if (!grown) {
      fail(r, "out of memory");
      free(text);
      return 0;
    }
    rec->texts = grown;
    *room = more;
  }
  rec->texts[rec->text_count] = text;
  return rec->text_count++;
}

static void read_statement(struct reader* r, struct el_recording* rec, struct el_statement* s,
                           size_t* room) {
  size_t i, cells;
  char* text;
  expect_word(r, "statement");
  s->fetches = read_number(r);
  s->value_count = read_number(r);
  s->row_count = read_number(r);
  s->column_count = read_number(r);
  text = read_text(r);
  /* Tested here because el_markers cannot take a null text. A text cut short by the end of the
     file is non-null and not yet in the table, so it is freed here. */
  if (r->failed) {
    free(text);
    return;
  }
  /* Counted before intern, which may free this copy of the text. */
  s->parameters = el_markers(text);
  s->text = intern(r, rec, text, room);
  s->values = allocate(r, s->value_count, sizeof *s->values);
  for (i = 0; s->values && i < s->value_count; ++i) s->values[i] = read_string(r);
  cells = s->row_count * s->column_count;
  s->cells = allocate(r, cells, sizeof *s->cells);
  /* Cells are stored row after row: with 3 columns, the second row starts at index 3. After a
     failure read_string returns null strings, so the loop just runs out. */
  for (i = 0; s->cells && i < cells; ++i) s->cells[i] = read_string(r);
  /* The engines read the first parameters entries of values, so fewer values than markers would
     take them past the array. Extra values are accepted and left unbound. */
  if (!r->failed && s->value_count < s->parameters)
    fail(r, "a statement has %zu markers and %zu values", s->parameters, s->value_count);
}

int el_read_recording(const char* path, struct el_recording* rec, char* error, size_t error_size) {
  struct reader r = {NULL, error, error_size, 0};
  size_t datasets_room = 0, texts_room = 0;
  char word[32];
  /* Cleared before anything can fail, so the structure is valid to free on every path, even when
     the file cannot be opened. */
  memset(rec, 0, sizeof *rec);
  r.file = fopen(path, "rb");
  if (!r.file) {
    snprintf(error, error_size, "cannot open %s", path);
    return -1;
  }
  expect_word(&r, "stockloc-engine-limit");
  if (read_number(&r) != 1 && !r.failed) fail(&r, "the recording is of another version");
  for (;;) {
    struct el_dataset* d;
    int c;
    if (r.failed) break;
    /* White space is skipped here, not left to read_word, because the end of the file between two
       entries is the normal end, while read_word would report it as a failure. */
    while ((c = getc(r.file)) != EOF && isspace(c)) {
    }
    if (c == EOF) break;
    ungetc(c, r.file);
    read_word(&r, word, sizeof word);
    if (r.failed) break;
    if (strcmp(word, "dataset") == 0) {
      if (rec->dataset_count == datasets_room) {
        size_t more = datasets_room ? 2 * datasets_room : 8;
        struct el_dataset* grown = realloc(rec->datasets, more * sizeof *grown);
        if (!grown) {
          fail(&r, "out of memory");
          break;
        }
        rec->datasets = grown;
        datasets_room = more;
      }
      /* The entry is counted and zeroed before its fields are read, so that a failure halfway
         still leaves something el_free_recording can free. */
      d = &rec->datasets[rec->dataset_count++];
      memset(d, 0, sizeof *d);
      read_word(&r, d->engine, sizeof d->engine);
      d->stock_rows = read_number(&r);
      d->shape = read_text(&r);
      d->connect = read_text(&r);
      continue;
    }
    if (rec->dataset_count == 0) {
      fail(&r, "the recording has \"%s\" before its first dataset", word);
      break;
    }
    /* Looked up anew for each entry, because growing the array may have moved the datasets. */
    d = &rec->datasets[rec->dataset_count - 1];
    if (strcmp(word, "session") == 0) {
      char** grown = realloc(d->session, (d->session_count + 1) * sizeof *grown);
      if (!grown) {
        fail(&r, "out of memory");
        break;
      }
      d->session = grown;
      d->session[d->session_count++] = read_text(&r);
    } else if (strcmp(word, "kind") == 0) {
      struct el_kind* grown = realloc(d->kinds, (d->kind_count + 1) * sizeof *grown);
      struct el_kind* k;
      size_t i, j;
      if (!grown) {
        fail(&r, "out of memory");
        break;
      }
      d->kinds = grown;
      k = &d->kinds[d->kind_count++];
      memset(k, 0, sizeof *k);
      k->entry = read_text(&r);
      k->function = read_text(&r);
      k->call_count = read_number(&r);
      k->calls = allocate(&r, k->call_count, sizeof *k->calls);
      /* If allocate failed, calls is null while call_count is set; the test of failed keeps the
         loop from touching it. */
      for (i = 0; !r.failed && i < k->call_count; ++i) {
        struct el_call* call = &k->calls[i];
        expect_word(&r, "call");
        call->statement_count = read_number(&r);
        call->statements = allocate(&r, call->statement_count, sizeof *call->statements);
        for (j = 0; !r.failed && j < call->statement_count; ++j)
          read_statement(&r, rec, &call->statements[j], &texts_room);
      }
    } else {
      fail(&r, "the recording has \"%s\" where a dataset, session or kind belongs", word);
    }
  }
  fclose(r.file);
  if (r.failed) {
    el_free_recording(rec);
    return -1;
  }
  return 0;
}

/* A null array with a nonzero count is what a failed allocation leaves, so s is tested before each
   access. */
static void free_strings(struct el_string* s, size_t n) {
  size_t i;
  for (i = 0; s && i < n; ++i) free(s[i].bytes);
  free(s);
}

/* Statements only index the texts, so those are freed once, from the table. The final clearing
   makes a second call harmless. */
void el_free_recording(struct el_recording* rec) {
  size_t d, k, c, s, i;
  for (d = 0; d < rec->dataset_count; ++d) {
    struct el_dataset* ds = &rec->datasets[d];
    for (k = 0; k < ds->kind_count; ++k) {
      struct el_kind* kind = &ds->kinds[k];
      for (c = 0; kind->calls && c < kind->call_count; ++c) {
        struct el_call* call = &kind->calls[c];
        for (s = 0; call->statements && s < call->statement_count; ++s) {
          free_strings(call->statements[s].values, call->statements[s].value_count);
          free_strings(call->statements[s].cells,
                       call->statements[s].row_count * call->statements[s].column_count);
        }
        free(call->statements);
      }
      free(kind->calls);
      free(kind->entry);
      free(kind->function);
    }
    free(ds->kinds);
    for (i = 0; i < ds->session_count; ++i) free(ds->session[i]);
    free(ds->session);
    free(ds->shape);
    free(ds->connect);
  }
  free(rec->datasets);
  for (i = 0; i < rec->text_count; ++i) free(rec->texts[i]);
  free(rec->texts);
  memset(rec, 0, sizeof *rec);
}
