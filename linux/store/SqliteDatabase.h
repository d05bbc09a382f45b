#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection and the statements prepared on it, kept for the connection's life so
// that a call runs no SQL compiler. Failures are thrown as SqliteFailure.
class SqliteDatabase {
 public:
  // Opens `path` with SQLite's open `flags`: 0 and the database, or the registry code of the
  // failure (from the errno where the file could not be opened at all).
  static int32_t Open(const std::string& path, int flags, std::unique_ptr<SqliteDatabase>& out);

  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  sqlite3* Handle() const { return db_; }
  // Opened read-only, by request or because the file or its directory may not be written.
  bool ReadOnly() const { return readOnly_; }

  // The statement for `sql`, prepared once; found again by the text's address, so `sql` must
  // be a literal.
  sqlite3_stmt* Prepared(const char* sql);
  // Runs `sql` (several statements) once, without keeping it.
  void Exec(const char* sql);
  int64_t Changes() const;
  int64_t LastInsertId() const;

 private:
  explicit SqliteDatabase(sqlite3* db);

  sqlite3* db_;
  bool readOnly_;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};
