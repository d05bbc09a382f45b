/*
 * Maps SQLite results and errno values onto the registry's codes; Check throws the mapped code,
 * which Guarded turns back into a return value.
 */
#include "linux/store/SqliteFailure.h"

#include <sqlite3.h>

#include <cerrno>

#include "platform/Registry.h"

int32_t SqliteFailure::CodeFor(int sqliteResult) {
  // The low byte of an extended result is its primary code: SQLITE_IOERR_READ, 266, becomes 10,
  // SQLITE_IOERR, and so takes the default.
  switch (sqliteResult & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return Registry::ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

int32_t SqliteFailure::CodeForErrno(int error) {
  if (error == ENOSPC || error == EDQUOT) return ERROR_DISK_FULL;
  return error == EACCES || error == EPERM || error == EROFS ? Registry::ERROR_ACCESS_DENIED
                                                             : ERROR_REGISTRY_IO_FAILED;
}

void SqliteFailure::Check(int sqliteResult) {
  if (sqliteResult != SQLITE_OK) throw SqliteFailure{CodeFor(sqliteResult)};
}
