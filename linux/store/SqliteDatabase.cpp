/*
 * Wraps a SQLite connection: Open turns a failure into a registry code, while Prepared and Exec
 * throw one through SqliteFailure::Check.
 */
#include "linux/store/SqliteDatabase.h"

#include <sqlite3.h>

#include "linux/store/SqliteFailure.h"

int32_t SqliteDatabase::Open(const std::string& path, int flags,
                             std::unique_ptr<SqliteDatabase>& out) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The errno belongs to the handle, so it must be read before the close below. SQLite usually
    // gives a handle even when opening fails, and that one has to be closed too.
    int32_t code = rc == SQLITE_CANTOPEN ? SqliteFailure::CodeForErrno(sqlite3_system_errno(db))
                                         : SqliteFailure::CodeFor(rc);
    sqlite3_close_v2(db);
    return code;
  }
  out.reset(new SqliteDatabase(db));
  return 0;
}

SqliteDatabase::SqliteDatabase(sqlite3* db)
    : db_(db), readOnly_(sqlite3_db_readonly(db, "main") == 1) {}

SqliteDatabase::~SqliteDatabase() {
  // Statements go first: sqlite3_close_v2 keeps a connection alive while statements on it remain.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

sqlite3_stmt* SqliteDatabase::Prepared(const char* sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt* stmt = nullptr;
  SqliteFailure::Check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr));
  // Until the map holds the statement nothing owns it, so a failed insertion must finalize it
  // here.
  try {
    statements_.emplace(sql, stmt);
  } catch (...) {
    sqlite3_finalize(stmt);
    throw;
  }
  return stmt;
}

void SqliteDatabase::Exec(const char* sql) {
  SqliteFailure::Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

int64_t SqliteDatabase::Changes() const {
  return sqlite3_changes64(db_);
}

int64_t SqliteDatabase::LastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}
