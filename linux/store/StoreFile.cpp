#include "linux/store/StoreFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "linux/store/SqliteFailure.h"
#include "linux/store/SqliteRegistryRoots.h"
#include "linux/store/SqliteStatement.h"
#include "linux/store/SqliteTransaction.h"
#include "linux/store/StoreCopies.h"
#include "linux/store/StoreInvariants.h"

namespace {

constexpr int64_t kApplicationId = 0x57577267;  // "WWrg"
constexpr int64_t kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;
// A store is used by one thread at a time (the registry functions are called from the user
// interface thread only), so its connection needs no lock of its own.
constexpr int kOneThread = SQLITE_OPEN_NOMUTEX;

int32_t MakeDirectories(const std::string& dir) {
  for (size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
    std::string prefix = dir.substr(0, pos);
    struct stat st {};
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 &&
        !(errno == EEXIST && stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
      return SqliteFailure::CodeForErrno(errno == EEXIST ? ENOTDIR : errno);
    if (pos == std::string::npos) return Registry::ERROR_SUCCESS;
  }
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What makes the store's place one that another user could have laid out or could change, as
// the single-instance lock's directory is checked: the directory must be this user's, no link,
// and closed to other users' writes; the file, where there is one, this user's and no link.
// Empty for a sound place, or one that is missing (where DirectoryFault and FileFault say more).
std::string PlaceFault(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return "its directory " + dir + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return {};
  if (st.st_uid != geteuid())
    return "its directory " + dir + " belongs to another user (" + std::to_string(st.st_uid) + ")";
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return "its directory " + dir + " may be written by other users";
  if (lstat(path.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link, which is not followed";
  if (S_ISREG(st.st_mode) && st.st_uid != geteuid())
    return "it belongs to another user (" + std::to_string(st.st_uid) + ")";
  return {};
}

// Makes the file's directory (0700) and the file itself (0600) when they are missing, in a place
// of this user's alone.
int32_t PrepareFile(const std::string& path) {
  if (int32_t rc = MakeDirectories(DirectoryOf(path))) return rc;
  if (!PlaceFault(path).empty()) return Registry::ERROR_ACCESS_DENIED;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0)
    return S_ISREG(st.st_mode) ? Registry::ERROR_SUCCESS : SqliteFailure::ERROR_REGISTRY_IO_FAILED;
  int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? Registry::ERROR_SUCCESS : SqliteFailure::CodeForErrno(errno);
  int rc = fchmod(fd, 0600);
  close(fd);
  return rc == 0 ? Registry::ERROR_SUCCESS : SqliteFailure::CodeForErrno(errno);
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

bool IsDamage(int rc) {
  return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB ||
         rc == SQLITE_IOERR_SHORT_READ;
}

// Without SQLITE_OPEN_CREATE and URI names, and not through a link: the path is only ever this
// one file. A file the
// user may not write is opened read-only, and so is one in a directory where its journal cannot
// be made.
int32_t OpenFile(const std::string& path, std::unique_ptr<SqliteDatabase>& db) {
  if (path.empty()) return SqliteFailure::ERROR_REGISTRY_IO_FAILED;
  if (int32_t rc = PrepareFile(path)) return rc;
  bool journal = access(DirectoryOf(path).c_str(), W_OK | X_OK) == 0;
  return SqliteDatabase::Open(
      path,
      kOneThread | SQLITE_OPEN_NOFOLLOW | (journal ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY),
      db);
}

void Configure(SqliteDatabase& db) {
  sqlite3_busy_timeout(db.Handle(), kBusyTimeoutMs);
  sqlite3_db_config(db.Handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db.Handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_exec(db.Handle(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
}

// SQLite's verdict on the file: 0 for sound, 1015 for damaged, another code for a file that is
// busy or cannot be read (and so is no proof of damage).
int32_t QuickCheck(SqliteDatabase& db) {
  sqlite3_stmt* stmt = nullptr;
  bool ok = false;
  int rc = sqlite3_prepare_v2(db.Handle(), "PRAGMA quick_check(1)", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* verdict = sqlite3_column_text(stmt, 0);
      ok = verdict != nullptr && std::strcmp(reinterpret_cast<const char*>(verdict), "ok") == 0;
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  if (ok) return Registry::ERROR_SUCCESS;
  if (rc != SQLITE_OK && !IsDamage(rc)) return SqliteFailure::CodeFor(rc);
  return SqliteFailure::ERROR_REGISTRY_CORRUPT;
}

void CreateTables(SqliteDatabase& db) {
  db.Exec(
      "CREATE TABLE keys("
      "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
      "  parent INTEGER,"
      "  name TEXT NOT NULL,"
      "  fold TEXT NOT NULL,"
      "  class TEXT NOT NULL DEFAULT '',"
      "  written INTEGER NOT NULL DEFAULT 0,"
      "  UNIQUE(parent, fold));"
      "CREATE TABLE keyvalues("
      "  id INTEGER PRIMARY KEY,"
      "  key INTEGER NOT NULL,"
      "  name TEXT NOT NULL,"
      "  fold TEXT NOT NULL,"
      "  type INTEGER NOT NULL,"
      "  data BLOB NOT NULL,"
      "  UNIQUE(key, fold));"
      "CREATE INDEX keyvalues_in_order ON keyvalues(key);"
      "PRAGMA application_id = 1465348711;"
      "PRAGMA user_version = 1;");
  static_assert(kApplicationId == 1465348711 && kSchemaVersion == 1);
  for (const SqliteRegistryRoot& root : kSqliteRegistryRoots) {
    SqliteStatement insert(db, "INSERT INTO keys(id, parent, name, fold) VALUES(?1, NULL, ?2, ?2)");
    insert.Bind(1, SqliteRegistryRoot::RowOf(root.handle)).BindText(2, root.name).Step();
  }
}

// The tables, indexes and triggers of a store, each as SQLite keeps its definition.
std::vector<std::string> SchemaOf(SqliteDatabase& db) {
  SqliteStatement rows(db,
                       "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || "
                       "coalesce(sql, '') FROM sqlite_schema ORDER BY type, name");
  std::vector<std::string> schema;
  while (rows.Step()) schema.push_back(rows.Bytes(0));
  return schema;
}

// The schema of a store as this build makes it, from a fresh one in memory.
const std::vector<std::string>& FreshSchema() {
  static const std::vector<std::string> schema = [] {
    std::unique_ptr<SqliteDatabase> fresh;
    if (int32_t rc = SqliteDatabase::Open(
            ":memory:", kOneThread | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, fresh))
      throw SqliteFailure{rc};
    CreateTables(*fresh);
    return SchemaOf(*fresh);
  }();
  return schema;
}

// A store of this program whose schema is not the one this layout makes (a trigger, a lost
// constraint), or whose rows break what the walks over its keys rely on, counts as damaged.
bool Sound(SqliteDatabase& db) {
  return SchemaOf(db) == FreshSchema() && StoreInvariants::Broken(db).empty();
}

// A store of this program in this layout is used as it is, an empty file becomes a fresh store,
// and anything else (another program's database, a newer layout) is left exactly as it is.
int32_t CheckLayout(SqliteDatabase& db) {
  SqliteTransaction txn(db, true);
  int64_t applicationId = 0;
  int64_t objects = 0;
  {
    SqliteStatement id(db, "PRAGMA application_id");
    if (id.Step()) applicationId = id.Int(0);
    SqliteStatement count(db, "SELECT count(*) FROM sqlite_schema");
    if (count.Step()) objects = count.Int(0);
  }
  if (applicationId == kApplicationId) {
    SqliteStatement version(db, "PRAGMA user_version");
    if (!version.Step() || version.Int(0) != kSchemaVersion) return SqliteFailure::ERROR_BADDB;
    return Sound(db) ? Registry::ERROR_SUCCESS : SqliteFailure::ERROR_REGISTRY_CORRUPT;
  }
  if (applicationId != 0 || objects != 0) return SqliteFailure::ERROR_BADDB;
  if (db.ReadOnly()) return Registry::ERROR_ACCESS_DENIED;
  CreateTables(db);
  txn.Commit();
  return Registry::ERROR_SUCCESS;
}

// Opens the file (or the in-memory store) and has SQLite check it.
int32_t OpenSound(const std::string& path, std::unique_ptr<SqliteDatabase>& db) {
  const bool memory = path == ":memory:";
  int32_t rc = memory ? SqliteDatabase::Open(
                            path, kOneThread | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db)
                      : OpenFile(path, db);
  if (rc != Registry::ERROR_SUCCESS) return rc;
  Configure(*db);
  return memory ? Registry::ERROR_SUCCESS : QuickCheck(*db);
}

// A file that SQLite finds damaged is moved aside (when this user may write it), with the
// oldest copies beyond the newest few removed, and a fresh store begins in its place at once:
// the program finds its connections again this very run. What was in the file stays in the copy.
int32_t OpenChecked(const std::string& path, StoreFile::Opened& opened) {
  std::unique_ptr<SqliteDatabase>& db = opened.db;
  int32_t rc = OpenSound(path, db);
  if (rc == Registry::ERROR_SUCCESS) rc = CheckLayout(*db);
  if (rc == SqliteFailure::ERROR_REGISTRY_CORRUPT && db && !db->ReadOnly()) {
    db.reset();
    opened.movedAside = StoreCopies::MoveAside(path);
    if (opened.movedAside.empty()) return rc;
    StoreCopies::KeepNewest(path, opened.movedAside);
    rc = OpenSound(path, db);
    if (rc == Registry::ERROR_SUCCESS) rc = CheckLayout(*db);
  }
  return rc;
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// The first directory on the way to `dir` that is missing and cannot be made, or that is no
// directory, in words; empty when all of them are directories or can be made.
std::string DirectoryFault(const std::string& dir) {
  for (size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
    const std::string prefix = dir.substr(0, pos);
    struct stat st {};
    if (stat(prefix.c_str(), &st) != 0) {
      if (errno != ENOENT) return prefix + ": " + ErrnoText(errno);
      const std::string parent = DirectoryOf(prefix);
      return access(parent.c_str(), W_OK | X_OK) == 0
                 ? std::string()
                 : "the directory " + prefix + " cannot be made in " + parent + ": " +
                       ErrnoText(errno);
    }
    if (!S_ISDIR(st.st_mode)) return prefix + " is not a directory";
    if (pos == std::string::npos) return {};
  }
}

// Why the file itself cannot be used, looked up again; empty when nothing can be found.
std::string FileFault(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "the file is gone" : ErrnoText(errno);
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (access(path.c_str(), R_OK) != 0) return "it cannot be read: " + ErrnoText(errno);
  if (access(path.c_str(), W_OK) != 0) return "it cannot be written: " + ErrnoText(errno);
  const std::string dir = DirectoryOf(path);
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return "its directory " + dir +
           " cannot be written, so no journal can be made there: " + ErrnoText(errno);
  return {};
}

}  // namespace

StoreFile::Opened StoreFile::Open(const std::string& path) {
  Opened opened;
  opened.error = Guarded([&] { return OpenChecked(path, opened); });
  if (opened.error != Registry::ERROR_SUCCESS) opened.db.reset();
  return opened;
}

std::string StoreFile::DefaultPath() {
  if (const char* path = std::getenv("WIREWATCH_REGISTRY"); path != nullptr && *path != '\0')
    return path;
  std::string data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    data = xdg;
  } else {
    std::string home = HomeDirectory();
    if (home.empty()) return {};
    data = home + "/.local/share";
  }
  return data + "/wirewatch/registry.sqlite3";
}

std::string StoreFile::Reason(const std::string& path, int32_t error) {
  if (path.empty())
    return "no home directory is known (HOME is unset and the user has no entry in the password "
           "database)";
  switch (error) {
    case SqliteFailure::ERROR_BADDB:
      return "it is not a store of this program, or one of a newer version; it is left as it is";
    case SqliteFailure::ERROR_REGISTRY_CORRUPT: {
      // Only a store that this user may change is moved aside; one that is only read is not
      // tried, and the reason is what keeps it from being written.
      const std::string fault = FileFault(path);
      return fault.empty() ? "it is damaged and could not be moved aside"
                           : "it is damaged and is left where it is, since " + fault;
    }
    case SqliteFailure::ERROR_OUTOFMEMORY:
      return "out of memory";
    case SqliteFailure::ERROR_DISK_FULL:
      return "the disk is full (no space is left on the file system of " + DirectoryOf(path) + ")";
  }
  if (path == ":memory:") return "input/output error";
  std::string fault = PlaceFault(path);
  if (fault.empty()) fault = DirectoryFault(DirectoryOf(path));
  if (fault.empty()) fault = FileFault(path);
  if (!fault.empty()) return fault;
  return error == Registry::ERROR_ACCESS_DENIED ? "permission denied" : "input/output error";
}
