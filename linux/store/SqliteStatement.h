#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "linux/store/SqliteDatabase.h"

// One use of a statement the database keeps prepared: bound, stepped, and reset with its
// bindings cleared when the use ends. Failures are thrown as SqliteFailure.
class SqliteStatement {
 public:
  SqliteStatement(SqliteDatabase& db, const char* sql) : stmt_(db.Prepared(sql)) {}
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& Bind(int index, int64_t value);
  SqliteStatement& BindText(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, const uint8_t* data, size_t size);
  // True with a row to read, false when done.
  bool Step();
  int64_t Int(int column);
  // A text or blob column's bytes as they are.
  std::string Bytes(int column);

 private:
  sqlite3_stmt* stmt_;
};
