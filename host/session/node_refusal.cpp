#include "host/session/node_refusal.h"

#include <sql.h>
#include <sqlext.h>

#include <array>

#include "interposer/odbc_layer.h"

namespace stockloc::host {

namespace {

thread_local bool t_refused = false;

// Notes a refusal when a diagnostic record of the statement's failed call says so; the
// records stay for the caller (reading them clears nothing).
void note_refusal(SQLHSTMT statement) {
  for (SQLSMALLINT record = 1;; ++record) {
    std::array<SQLCHAR, 6> state{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::array<SQLCHAR, 8> message{};  // not read; a driver may insist on a buffer
    const SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_STMT, statement, record, state.data(), &native,
                                       message.data(), message.size(), &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return;
    if (is_node_refusal(reinterpret_cast<const char*>(state.data()))) {
      t_refused = true;
      return;
    }
  }
}

class RefusalWatch final : public interposer::LayerWrapper {
 public:
  using LayerWrapper::LayerWrapper;

  SQLRETURN exec_direct(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) override {
    return noted(statement, target().exec_direct(statement, text, length));
  }
  // A statement of the statement cache (prepared once, executed for each call).
  SQLRETURN execute(SQLHSTMT statement) override {
    return noted(statement, target().execute(statement));
  }
  SQLRETURN fetch(SQLHSTMT statement) override {
    return noted(statement, target().fetch(statement));
  }

 private:
  static SQLRETURN noted(SQLHSTMT statement, SQLRETURN rc) {
    if (rc == SQL_ERROR) note_refusal(statement);
    return rc;
  }
};

}  // namespace

bool is_node_refusal(std::string_view sqlstate) {
  if (sqlstate.starts_with("08")) return true;
  for (std::string_view state : {"57P01", "57P02", "57P03", "40001", "40P01"})
    if (sqlstate == state) return true;
  return false;
}

void watch_node_refusals() {
  static RefusalWatch watch(interposer::installed());
  interposer::install(&watch);
}

bool take_node_refusal() {
  const bool refused = t_refused;
  t_refused = false;
  return refused;
}

void forget_node_refusal() { t_refused = false; }

}  // namespace stockloc::host
