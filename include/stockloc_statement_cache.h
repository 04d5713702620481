/*
 * stockloc_statement_cache: a host declares the lifetime of a connection, so that the entries
 * of stockloc.h keep each statement text prepared on it between calls.
 *
 * Without a declaration every statement of an entry is executed afresh (SQLAllocStmt,
 * SQLExecDirect, SQLFreeStmt(SQL_DROP)), exactly as stockloc.h describes. A host that links
 * this library and begins a connection's cache (after connecting, before the first call on
 * it) lets the entries prepare each statement text once on that connection (SQLPrepare) and
 * execute it again on later uses (bind, SQLExecute); after each use the statement is closed
 * and its parameters reset (SQLFreeStmt with SQL_CLOSE, then SQL_RESET_PARAMS), so no cursor
 * and no read lock stays open between calls. A text in use by an outer statement gets a second
 * handle; a statement whose call failed is dropped, never used again; the connection's query
 * timeout is set on the statement again on every use. The texts, the bound values, the answers
 * and the reports of failed calls to SQLNOTE are the same on both paths.
 *
 * What it costs a host: two calls per connection, at the right moments. Begin after the
 * connection is made and prepared; end before SQLDisconnect, and as soon as the host finds
 * the connection lost (a new connection, even on the same handle, begins a new cache: a
 * statement of the old session is never handed out on the new one). A connection is used by
 * one thread at a time (a connection per thread), as for every call of the entries; begin and
 * end may run on any thread, not during a call on that connection. The statements stay
 * allocated on the connection while it is declared (a few per statement text the entries
 * run, about 60 texts for the three entries).
 *
 * What it gains: the engine's own planning and parsing of each text is paid once per
 * connection instead of once per statement, and no statement is allocated or dropped per use
 * (unixODBC serialises both across the process). On PostgreSQL psqlODBC prepares on the
 * server only with UseServerSidePrepare=1, which a declaring host should set.
 *
 * The entries find these functions in the process by name (dlsym of the global scope), so the
 * executable must export the two the entries call: linking the stockloc::statement_cache CMake
 * target (or the pkg-config Libs of stockloc) does, with -Wl,--export-dynamic-symbol. The entry
 * libraries export nothing more.
 *
 * Results: 0 on success, non-zero otherwise, as each function says.
 */
#ifndef STOCKLOC_STATEMENT_CACHE_H
#define STOCKLOC_STATEMENT_CACHE_H

#include <sql.h>

#ifdef __cplusplus
extern "C" {
#endif

/* For hosts. */

/* Begins the cache of `connection` (connected). Returns 1 when it has begun already (the
 * cache goes on as it is), 2 when there is no memory for it. */
int stockloc_statement_cache_begin(SQLHDBC connection); /* in */

/* Ends the cache of `connection`: every statement it holds is dropped (SQLFreeStmt(SQL_DROP)).
 * Returns 1 when it had not begun, 2 when a statement could not be dropped (the others are;
 * the cache is ended all the same). */
int stockloc_statement_cache_end(SQLHDBC connection); /* in */

/* For the entries; a host does not call these. */

/* A prepared statement of `text` on `connection`, closed and without parameters, moved into
 * *statement: returns 0. 1: the cache holds none free for the text (*statement is null; the
 * caller prepares its own and may give it back). -1: the connection has no cache (the
 * statement runs afresh). */
int stockloc_statement_cache_take(SQLHDBC connection,   /* in  */
                                  const char* text,     /* in, NUL-terminated */
                                  SQLHSTMT* statement); /* out */

/* Gives back a statement of `text` taken or prepared on `connection`, closed and without
 * parameters, for a later use. Returns 0 when kept, non-zero when the connection's cache has
 * ended (or no memory): the caller drops the statement itself. */
int stockloc_statement_cache_give(SQLHDBC connection,  /* in */
                                  const char* text,    /* in, NUL-terminated */
                                  SQLHSTMT statement); /* in */

typedef int (*stockloc_statement_cache_take_fn)(SQLHDBC, const char*, SQLHSTMT*);
typedef int (*stockloc_statement_cache_give_fn)(SQLHDBC, const char*, SQLHSTMT);

#ifdef __cplusplus
}
#endif

#endif /* STOCKLOC_STATEMENT_CACHE_H */
