#include "linux/store/SqliteTransaction.h"

#include <sqlite3.h>

#include "linux/store/SqliteStatement.h"

SqliteTransaction::SqliteTransaction(SqliteDatabase& db, bool write) : db_(db) {
  SqliteStatement(db_, write && !db_.ReadOnly() ? "BEGIN IMMEDIATE" : "BEGIN").Step();
}

SqliteTransaction::~SqliteTransaction() {
  if (sqlite3_get_autocommit(db_.Handle())) return;
  try {
    SqliteStatement(db_, "ROLLBACK").Step();
  } catch (...) {
    // Nothing to be done: SQLite rolls back by itself a transaction it cannot end.
  }
}

void SqliteTransaction::Commit() {
  SqliteStatement(db_, "COMMIT").Step();
}
