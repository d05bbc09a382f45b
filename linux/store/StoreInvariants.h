#pragma once

#include <string>

#include "linux/store/SqliteDatabase.h"

// What the registry functions and every walk over the key tree rely on in a store's rows, beyond
// what SQLite's own check and the schema promise: each root in its row with no parent and its
// own name; every other key below an existing key, reached from a root within kMaxDepth levels
// (so that no parent link loops); names that a path can name again (1 to 255 bytes, no
// backslash, no NUL) with their folded form beside them; values on existing keys, with a 32-bit
// type and data of a size a registry value may have; key numbers, and SQLite's counter of them,
// that leave room for new keys. A file whose rows break any of these is treated as damaged,
// before anything reads or deletes a key in it.
class StoreInvariants {
 public:
  // Windows' own limit of key levels below a root.
  static constexpr int kMaxDepth = 512;
  static constexpr size_t kMaxValueBytes = 1 << 20;

  // Empty when the rows hold to all of the above, else the first broken rule in words.
  // Throws SqliteFailure where the rows cannot be read.
  static std::string Broken(SqliteDatabase& db);
};
