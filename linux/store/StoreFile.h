#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "linux/store/SqliteDatabase.h"
#include "linux/store/StoreCopies.h"

// The store's file through its life: found ($WIREWATCH_REGISTRY, else under the XDG data
// directory), made with its directory when missing (0600 in 0700, so that SQLite never makes it
// with wider rights), opened read-only when this user may not write it or its directory,
// checked (SQLite's quick check, then that it is a store of this program in the layout this
// build knows), given the tables of a fresh store, and moved aside when it is damaged, a fresh
// store beginning in its place. Only the newest few of the copies moved aside are kept.
class StoreFile {
 public:
  struct Opened {
    std::unique_ptr<SqliteDatabase> db;  // null when `error` is not 0
    int32_t error = 0;                   // a registry code: SqliteFailure's or 5
    std::string movedAside;              // where a damaged file was moved, or empty
  };
  // Where a damaged file goes: "<path>.corrupt-<YYYYMMDDTHHMMSSZ>[-n]"; of the copies this
  // program made the newest kKeptCopies stay (StoreCopies).
  static constexpr size_t kKeptCopies = StoreCopies::kKeptCopies;

  // The store at `path`; ":memory:" is a private in-memory one. Never throws.
  static Opened Open(const std::string& path);

  // $WIREWATCH_REGISTRY when set, else ${XDG_DATA_HOME:-$HOME/.local/share}/wirewatch/
  // registry.sqlite3; empty when no home directory can be found.
  static std::string DefaultPath();

  // Why the store at `path` cannot be opened, or written, with the registry code `error`, in
  // words for the user: the file or directory at fault where it can be found again.
  static std::string Reason(const std::string& path, int32_t error);
};
