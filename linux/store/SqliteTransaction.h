#pragma once

#include "linux/store/SqliteDatabase.h"

// One transaction, rolled back unless committed. A write takes the write lock at once, so that
// two processes wait for each other (the busy timeout) instead of failing on a lock upgrade; on
// a read-only database every transaction is a read. Failures are thrown as SqliteFailure.
class SqliteTransaction {
 public:
  SqliteTransaction(SqliteDatabase& db, bool write);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  void Commit();

 private:
  SqliteDatabase& db_;
};
