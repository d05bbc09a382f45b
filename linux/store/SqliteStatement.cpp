/*
 * Binds, steps and reads a prepared SQLite statement, with binds that chain and with failed binds
 * and steps thrown as SqliteFailure.
 */
#include "linux/store/SqliteStatement.h"

#include <sqlite3.h>

#include "linux/store/SqliteFailure.h"

SqliteStatement::~SqliteStatement() {
  // The result is ignored because reset only repeats the error of a failed step, which Step has
  // thrown.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
  SqliteFailure::Check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::BindText(int index, std::string_view text) {
  // A null pointer would bind NULL, not empty text, and NOT NULL columns refuse that.
  SqliteFailure::Check(sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(),
                                           text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const uint8_t* data, size_t size) {
  SqliteFailure::Check(size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                 : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT));
  return *this;
}

bool SqliteStatement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SqliteFailure{SqliteFailure::CodeFor(rc)};
}

int64_t SqliteStatement::Int(int column) {
  return sqlite3_column_int64(stmt_, column);
}

std::string SqliteStatement::Bytes(int column) {
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  // SQLite gives a null pointer for a zero-length blob as well as for NULL; both become an empty
  // string.
  return data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
}
