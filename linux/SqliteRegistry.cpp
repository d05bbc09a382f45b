/*
 * Implements the registry calls on one SQLite file, with a table of keys, a table of values, and
 * open handles kept in memory. The constructor opens, checks and if need be creates the store; its
 * result is kept and answered by later calls, so a store that failed to open is still an object
 * that can be called. A call typically resolves its handle, checks arguments and rights, and then
 * does its SQL in a single transaction inside Guarded, which turns thrown failures into result
 * codes. A handle holds only a row id and rights, so each transaction first checks that the key
 * still exists.
 */
#include "linux/SqliteRegistry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

using namespace Registry;

namespace {

// Handles given out are positive, while the predefined roots have the top bit set and are negative
// as int32_t, so the two ranges cannot meet.
constexpr int32_t kFirstHandle = 0x40;
constexpr int64_t kApplicationId = 0x57577267;  // "WWrg"
constexpr int64_t kSchemaVersion = 1;
// How long a call waits for another process's lock before it fails with ERROR_REGISTRY_IO_FAILED.
constexpr int kBusyTimeoutMs = 5000;
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// The predefined roots and the rows that stand for them.
struct Root {
  int32_t handle;
  const char* name;
};
// Their rows are inserted only when a store is created. A root added here later would have no row
// in an existing store, so its key would count as deleted there.
constexpr Root kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
    {static_cast<int32_t>(0x80000005u), "HKEY_CURRENT_CONFIG"},
};

bool IsRoot(int32_t hKey) {
  for (const Root& root : kRoots)
    if (root.handle == hKey) return true;
  return false;
}

// Turns a root handle into its fixed row id: 0x80000005 gives 5 + 1 = 6. The + 1 keeps 0 free,
// which FindChild uses for "no such key".
int64_t RootId(int32_t hKey) {
  return static_cast<int64_t>(static_cast<uint32_t>(hKey) - 0x80000000u) + 1;
}

bool IsRootId(int64_t id) {
  for (const Root& root : kRoots)
    if (RootId(root.handle) == id) return true;
  return false;
}

// Access rights beyond the key-specific ones in platform/Registry.h.
constexpr uint32_t kKeyCreateLink = 0x0020;
constexpr uint32_t kDelete = 0x00010000;
constexpr uint32_t kWriteDac = 0x00040000;
constexpr uint32_t kWriteOwner = 0x00080000;
constexpr uint32_t kWow64Flags = 0x0300;
constexpr uint32_t kMaximumAllowed = 0x02000000;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericExecute = 0x20000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kGenericRead = 0x80000000;
// What a read-only store withholds: root handles lose these rights, a maximum-allowed request is
// granted without them, and a request that names one is refused.
constexpr uint32_t kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | kKeyCreateLink | kDelete | kWriteDac | kWriteOwner;

// A failed SQLite call, carried to the API boundary as a registry result code.
struct Failure {
  int32_t code;
};

int32_t CodeForSqlite(int rc) {
  // The low byte is the primary code, so extended codes fall in with their family.
  switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return SqliteRegistry::ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM:
      return SqliteRegistry::ERROR_OUTOFMEMORY;
    default:
      return SqliteRegistry::ERROR_REGISTRY_IO_FAILED;
  }
}

int32_t CodeForErrno(int error) {
  return error == EACCES || error == EPERM || error == EROFS
             ? ERROR_ACCESS_DENIED
             : SqliteRegistry::ERROR_REGISTRY_IO_FAILED;
}

bool IsDamage(int rc) {
  // The short read is compared whole, because its primary code, SQLITE_IOERR, also covers plain
  // disk errors that say nothing about the file's content.
  return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB ||
         rc == SQLITE_IOERR_SHORT_READ;
}

void Check(int rc) {
  // Not for the result of sqlite3_step, whose SQLITE_ROW and SQLITE_DONE would count as failures
  // here.
  if (rc != SQLITE_OK) throw Failure{CodeForSqlite(rc)};
}

// Every call answers with a code; nothing thrown inside passes the API boundary.
template <class Body>
int32_t Guarded(Body&& body) noexcept {
  // The body's locals are destroyed before a handler runs, so an open Transaction has rolled back
  // by the time the code is returned. An exception of any other type would end the process, as the
  // function is noexcept.
  try {
    return body();
  } catch (const Failure& failure) {
    return failure.code;
  } catch (const std::bad_alloc&) {
    return SqliteRegistry::ERROR_OUTOFMEMORY;
  }
}

// Names are compared as Windows compares them: upper-cased (ASCII letters; other bytes as is).
std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// Splits a subkey path into its names: 161 for a leading backslash or an empty name inside the
// path, 87 for a name longer than a key name may be. One trailing backslash is ignored.
int32_t SplitPath(const char* subKey, std::vector<std::string>& parts) {
  std::string_view path = subKey != nullptr ? subKey : "";
  // No names at all means the key of the handle itself.
  if (path.empty()) return ERROR_SUCCESS;
  if (path.front() == '\\') return ERROR_BAD_PATHNAME;
  // "A\B\" gives A and B. With two backslashes at the end one remains, and the empty name after it
  // is refused.
  if (path.back() == '\\') path.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
    parts.emplace_back(part);
    if (end == std::string_view::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

std::string_view ValueName(const char* name) {
  return name != nullptr ? name : "";
}

// FILETIME: 100 ns units since 1601.
int64_t FileTimeNow() {
  auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  // One second after the start of 1970 is 10,000,000 units, giving 116444736010000000.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100 +
         116444736000000000LL;
}

// Writes `text` and its NUL when the buffer of `*capacity` bytes holds both; the length
// reported back leaves the NUL out.
void PutName(const std::string& text, char* buffer, uint32_t* capacity) {
  // Checks nothing itself: the caller must have passed the same text and capacity through
  // NameFits.
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *capacity = static_cast<uint32_t>(text.size());
}

bool NameFits(const std::string& text, uint32_t capacity) {
  // The NUL needs room too, so a key name of the full 255 bytes takes a buffer of 256.
  return text.size() + 1 <= capacity;
}

int32_t MakeDirectories(const std::string& dir) {
  // The search starts at 1 to step over a leading slash: "/a/b" makes "/a" and then "/a/b".
  for (size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
    std::string prefix = dir.substr(0, pos);
    struct stat st {};
    // Tries mkdir first and looks only afterwards, so a directory that another process makes
    // meanwhile counts as success. Existing directories keep their mode.
    if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 &&
        !(errno == EEXIST && stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
      return CodeForErrno(errno == EEXIST ? ENOTDIR : errno);
    if (pos == std::string::npos) return ERROR_SUCCESS;
  }
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the file's directory (0700) and the file itself (0600) when they are missing, so that
// SQLite never creates it with wider rights.
int32_t PrepareFile(const std::string& path) {
  if (int32_t rc = MakeDirectories(DirectoryOf(path))) return rc;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0)
    return S_ISREG(st.st_mode) ? ERROR_SUCCESS : SqliteRegistry::ERROR_REGISTRY_IO_FAILED;
  int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  // The file was missing a moment ago, so EEXIST means that another process has just created it,
  // which serves as well.
  if (fd < 0) return errno == EEXIST ? ERROR_SUCCESS : CodeForErrno(errno);
  // The umask may have taken bits away from the mode given to open; this sets exactly 0600.
  int rc = fchmod(fd, 0600);
  close(fd);
  return rc == 0 ? ERROR_SUCCESS : CodeForErrno(errno);
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return stamp;
}

// Moves the damaged file, and the journal files that belong to it, to
// "<path>.corrupt-<time>[-n]" without replacing anything there. Returns the new path or empty.
std::string MoveAside(const std::string& path) {
  std::string base = path + ".corrupt-" + UtcStamp();
  std::string target = base;
  // The first name tried has no number, and the next ones end in -2, -3 and so on. Only a name
  // already taken leads to another try; any other error gives up.
  for (int n = 2; renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
       ++n) {
    if (errno != EEXIST || n > 100) return {};
    target = base + "-" + std::to_string(n);
  }
  // A journal left behind would lie beside the next database of the same name, and SQLite could
  // apply it to that one. Companions are often absent, so the results are not looked at.
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    std::string from = path + companion;
    std::string to = target + companion;
    renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  }
  return target;
}

std::string HomeDirectory() {
  // An empty HOME counts as unset, and the user database is asked instead.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

}  // namespace

// A cached prepared statement, reset when the use ends.
class SqliteRegistry::Statement {
 public:
  // Repeating the same SQL gets the same sqlite3_stmt, so one use has to end before the next
  // begins; otherwise the second would disturb the first one's row and bindings.
  Statement(SqliteRegistry& store, const char* sql) : stmt_(store.Prepared(sql)) {}
  ~Statement() {
    // Declared after its Transaction, a Statement is destroyed before it, so its cursor is closed
    // by the time a rollback runs.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  Statement& BindText(int index, std::string_view text) {
    // A null pointer would bind SQL NULL, which the NOT NULL columns refuse, so an empty view is
    // passed as "". SQLITE_TRANSIENT has SQLite copy the text, which lets callers pass temporaries
    // such as the result of Fold.
    Check(sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(),
                              SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
  }
  Statement& BindBlob(int index, const uint8_t* data, size_t size) {
    // As with text, empty data must become a blob of length zero and not NULL.
    Check(size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                    : sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT));
    return *this;
  }
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // A statement that returns no rows, such as an INSERT, ends here with false; that is success,
    // not failure.
    if (rc == SQLITE_DONE) return false;
    throw Failure{CodeForSqlite(rc)};
  }
  int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string Bytes(int column) {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    // SQLite gives a null pointer for a blob of length zero. The size is passed on explicitly, so
    // NUL bytes inside the data survive.
    return data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
  }

 private:
  sqlite3_stmt* stmt_;
};

// One transaction: a write takes the write lock at once, so that two processes wait for each
// other (busy timeout) instead of failing on a lock upgrade; rolled back unless committed.
class SqliteRegistry::Transaction {
 public:
  Transaction(SqliteRegistry& store, bool write) : db_(store.db_) {
    // A read-only store could not get the write lock, so there even a writing call starts with a
    // plain BEGIN and is refused later by its own checks.
    Check(sqlite3_exec(db_, write && !store.readOnly_ ? "BEGIN IMMEDIATE" : "BEGIN", nullptr,
                       nullptr, nullptr));
  }
  ~Transaction() {
    // Autocommit is off only while a transaction is open. After a commit, or after SQLite has
    // rolled back by itself, there is nothing to undo; after a failed commit there may be.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() { Check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr)); }

 private:
  sqlite3* db_;
};

SqliteRegistry::SqliteRegistry(const std::string& path) : nextHandle_(kFirstHandle) {
  openResult_ = Guarded([&] { return Open(path); });
  if (openResult_ != ERROR_SUCCESS) {
    // The statements go before the connection, because sqlite3_close_v2 keeps a connection alive
    // as long as any of them remain. Closing a null db_, as after CheckIntegrity has moved the
    // file away, does nothing.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

SqliteRegistry::~SqliteRegistry() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

// The program's own variable names the file itself; the other two sources name a directory to
// build on. XDG_DATA_HOME counts only when absolute. Without any home the path is empty, which
// OpenFile refuses.
std::string SqliteRegistry::DefaultPath() {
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

int32_t SqliteRegistry::Open(const std::string& path) {
  if (path == ":memory:") {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return CodeForSqlite(rc);
    Configure();
    return InitializeSchema();
  }
  if (int32_t rc = OpenFile(path)) return rc;
  // Comes before the check so that the busy timeout already applies to it. The check in turn comes
  // before InitializeSchema, which may write.
  Configure();
  if (int32_t rc = CheckIntegrity(path)) return rc;
  return InitializeSchema();
}

int32_t SqliteRegistry::OpenFile(const std::string& path) {
  if (path.empty()) return ERROR_REGISTRY_IO_FAILED;
  if (int32_t rc = PrepareFile(path)) return rc;
  // Without SQLITE_OPEN_CREATE and URI names: the path is only ever this one file. A file the
  // user may not write is opened read-only, and so is one in a directory where its journal
  // cannot be made.
  bool journal = access(DirectoryOf(path).c_str(), W_OK | X_OK) == 0;
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           journal ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
  // SQLITE_CANTOPEN alone does not say why, so the errno behind it tells denied access from other
  // failures.
  if (rc != SQLITE_OK)
    return rc == SQLITE_CANTOPEN ? CodeForErrno(sqlite3_system_errno(db_)) : CodeForSqlite(rc);
  // Asked of SQLite and not taken from the flags, since an open for reading and writing falls back
  // to read-only when the file cannot be written.
  readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
  return ERROR_SUCCESS;
}

void SqliteRegistry::Configure() {
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // Each commit waits until the data has been synced to disk, which makes writes slower but keeps
  // them through a power cut.
  sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
}

// A file that SQLite finds damaged is moved aside (when this user may write it) and the store
// stays unusable for this run; the next start begins a fresh one. A file that is busy or cannot
// be read is left alone.
int32_t SqliteRegistry::CheckIntegrity(const std::string& path) {
  // Prepared by hand and not through Prepared, because the result code decides between damage and
  // a busy file, and the statement has to be gone before the file is closed and moved.
  sqlite3_stmt* stmt = nullptr;
  bool ok = false;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* verdict = sqlite3_column_text(stmt, 0);
      ok = verdict != nullptr && std::strcmp(reinterpret_cast<const char*>(verdict), "ok") == 0;
      // A row with another verdict is damage that SQLite has reported without an error. Setting rc
      // to SQLITE_OK carries that case past the test for harmless failures below.
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  if (ok) return ERROR_SUCCESS;
  if (rc != SQLITE_OK && !IsDamage(rc)) return CodeForSqlite(rc);
  if (!readOnly_) {
    // Closed before the rename, so that the connection does not stay on the moved file; db_ is
    // cleared because the constructor closes it again when opening fails.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    movedAside_ = MoveAside(path);
  }
  return ERROR_REGISTRY_CORRUPT;
}

int32_t SqliteRegistry::InitializeSchema() {
  // The write lock is taken before the first look, so of two processes starting on a new file one
  // creates the tables and the other then finds them.
  Transaction txn(*this, true);
  int64_t applicationId = 0;
  int64_t objects = 0;
  {
    Statement id(*this, "PRAGMA application_id");
    if (id.Step()) applicationId = id.Int(0);
    Statement count(*this, "SELECT count(*) FROM sqlite_schema");
    if (count.Step()) objects = count.Int(0);
  }
  if (applicationId == kApplicationId) {
    Statement version(*this, "PRAGMA user_version");
    // Returns without a commit; the rollback costs nothing, as only reads were done.
    return version.Step() && version.Int(0) == kSchemaVersion ? ERROR_SUCCESS : ERROR_BADDB;
  }
  // Another program's database, or a newer layout: left exactly as it is.
  if (applicationId != 0 || objects != 0) return ERROR_BADDB;
  if (readOnly_) return ERROR_ACCESS_DENIED;
  // Tables, marks and root rows become visible together at the commit, so a half-made store is
  // never left behind. AUTOINCREMENT keeps the id of a deleted key from being used again; without
  // it a handle still open on that key could come to mean a newer one. Roots have no parent, and
  // UNIQUE(parent, fold) allows one spelling of a name under each key.
  Check(sqlite3_exec(db_,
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
                     "PRAGMA user_version = 1;",
                     nullptr, nullptr, nullptr));
  static_assert(kApplicationId == 1465348711 && kSchemaVersion == 1);
  for (const Root& root : kRoots) {
    // The root names are upper-case already, so the same text serves as name and as fold.
    Statement insert(*this, "INSERT INTO keys(id, parent, name, fold) VALUES(?1, NULL, ?2, ?2)");
    insert.Bind(1, RootId(root.handle)).BindText(2, root.name).Step();
  }
  txn.Commit();
  return ERROR_SUCCESS;
}

sqlite3_stmt* SqliteRegistry::Prepared(const char* sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt* stmt = nullptr;
  // Statements stay in the cache until the store closes, which is the use the persistent flag
  // announces to SQLite.
  Check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr));
  statements_.emplace(sql, stmt);
  return stmt;
}

int32_t SqliteRegistry::Lookup(int32_t hKey, Key& key) const {
  if (IsRoot(hKey)) {
    // Roots have no entry in handles_; their rights are worked out afresh at each call.
    key = {RootId(hKey), readOnly_ ? KEY_ALL_ACCESS & ~kWriteRights : KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  auto found = handles_.find(hKey);
  if (found == handles_.end()) return ERROR_INVALID_HANDLE;
  key = found->second;
  return ERROR_SUCCESS;
}

int32_t SqliteRegistry::Resolve(int32_t hKey, Key& key) {
  // A bad handle is reported before a failed open, so ERROR_INVALID_HANDLE means the same whether
  // or not the store works.
  if (int32_t rc = Lookup(hKey, key)) return rc;
  return openResult_;
}

// True while the key's row is there. A handle can outlive its key, deleted here or by another
// process, and callers answer ERROR_KEY_DELETED then.
bool SqliteRegistry::Exists(int64_t id) {
  Statement find(*this, "SELECT 1 FROM keys WHERE id = ?1");
  return find.Bind(1, id).Step();
}

uint32_t SqliteRegistry::Grant(uint32_t samDesired) const {
  // Generic, maximum-allowed and WOW64 bits are requests, not rights, so they are taken out and
  // the first two kinds replaced by the specific rights they stand for. Kept in, they would be
  // stored with the handle.
  uint32_t rights = samDesired & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll |
                                   kMaximumAllowed | kWow64Flags);
  if (samDesired & (kGenericRead | kGenericExecute)) rights |= KEY_READ;
  if (samDesired & kGenericWrite) rights |= KEY_WRITE;
  if (samDesired & (kGenericAll | kMaximumAllowed)) rights |= KEY_ALL_ACCESS;
  // Maximum-allowed asks for whatever can be had, so it is cut down without an error. A write
  // right asked for by name without it stays in, and the caller refuses it.
  if (readOnly_ && (samDesired & kMaximumAllowed)) rights &= ~kWriteRights;
  return rights;
}

// Gives 0x40, 0x44, 0x48 and so on, starting over near INT32_MAX and passing over handles still
// open. A closed handle's number therefore does not come back until the counter has gone round, so
// a stale handle is mostly answered as invalid.
int32_t SqliteRegistry::NewHandle(int64_t id, uint32_t access) {
  auto advance = [this] {
    nextHandle_ = nextHandle_ > INT32_MAX - 4 ? kFirstHandle : nextHandle_ + 4;
  };
  while (handles_.count(nextHandle_) != 0) advance();
  int32_t handle = nextHandle_;
  advance();
  handles_[handle] = {id, access};
  return handle;
}

int64_t SqliteRegistry::FindChild(int64_t parent, std::string_view name) {
  Statement find(*this, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  // Matches on the folded name, so "Software" and "SOFTWARE" find the same row. 0 means none,
  // since row ids start at 1.
  return find.Bind(1, parent).BindText(2, Fold(name)).Step() ? find.Int(0) : 0;
}

// An empty list of names gives `from` itself. On a missing name `id` is left as it was.
int32_t SqliteRegistry::WalkTo(int64_t from, const std::vector<std::string>& parts, int64_t& id) {
  int64_t at = from;
  for (const std::string& part : parts) {
    at = FindChild(at, part);
    if (at == 0) return ERROR_FILE_NOT_FOUND;
  }
  id = at;
  return ERROR_SUCCESS;
}

int64_t SqliteRegistry::AddChild(int64_t parent, std::string_view name, std::string_view keyClass) {
  Statement insert(*this,
                   "INSERT INTO keys(parent, name, fold, class, written) "
                   "VALUES(?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, parent).BindText(2, name).BindText(3, Fold(name)).BindText(4, keyClass);
  insert.Bind(5, FileTimeNow()).Step();
  // Holds the id of the latest insert on this connection, so no other insert may come between.
  int64_t id = sqlite3_last_insert_rowid(db_);
  // A new subkey counts as a change of its parent, whose time moves as well.
  Touch(parent);
  return id;
}

bool SqliteRegistry::HasChildren(int64_t id) {
  Statement child(*this, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  return child.Bind(1, id).Step();
}

// For keys without children only: the caller checks that in the same transaction, or their rows
// would be left without a parent.
void SqliteRegistry::RemoveKey(int64_t id) {
  int64_t parent = 0;
  {
    Statement parentOf(*this, "SELECT parent FROM keys WHERE id = ?1");
    // Read while the row still exists, as the parent's time is updated after the deletion.
    if (parentOf.Bind(1, id).Step()) parent = parentOf.Int(0);
  }
  // The schema declares no foreign key, so the values must be deleted explicitly.
  Statement values(*this, "DELETE FROM keyvalues WHERE key = ?1");
  values.Bind(1, id).Step();
  Statement self(*this, "DELETE FROM keys WHERE id = ?1");
  self.Bind(1, id).Step();
  Touch(parent);
}

void SqliteRegistry::Touch(int64_t id) {
  Statement touch(*this, "UPDATE keys SET written = ?2 WHERE id = ?1");
  touch.Bind(1, id).Bind(2, FileTimeNow()).Step();
}

int32_t SqliteRegistry::RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t,
                                      uint32_t samDesired, int32_t* phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  Key parent;
  if (int32_t rc = Lookup(hKey, parent)) return rc;
  *phkResult = 0;
  // The result handle is zeroed before this return, so a failed open never leaves the caller an
  // old handle.
  if (openResult_ != ERROR_SUCCESS) return openResult_;
  std::vector<std::string> parts;
  if (int32_t rc = SplitPath(lpSubKey, parts)) return rc;
  uint32_t access = Grant(samDesired);
  if (readOnly_ && (access & kWriteRights)) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    Transaction txn(*this, false);
    if (!Exists(parent.id)) return ERROR_KEY_DELETED;
    int64_t id = 0;
    if (int32_t rc = WalkTo(parent.id, parts, id)) return rc;
    // The handle is made after the commit, so an SQL failure leaves no entry in handles_.
    txn.Commit();
    *phkResult = NewHandle(id, access);
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::RegCloseKey(int32_t hKey) {
  if (IsRoot(hKey)) return ERROR_SUCCESS;
  // Needs no database, so handles can be closed whatever state the store is in.
  return handles_.erase(hKey) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int32_t SqliteRegistry::RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                                        const char* lpClass, uint32_t, uint32_t samDesired,
                                        const void*, int32_t* phkResult,
                                        uint32_t* lpdwDisposition) {
  if (phkResult == nullptr || Reserved != 0) return ERROR_INVALID_PARAMETER;
  Key parent;
  if (int32_t rc = Lookup(hKey, parent)) return rc;
  *phkResult = 0;
  if (openResult_ != ERROR_SUCCESS) return openResult_;
  std::vector<std::string> parts;
  if (int32_t rc = SplitPath(lpSubKey, parts)) return rc;
  uint32_t access = Grant(samDesired);
  if (readOnly_ && (access & kWriteRights)) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    // One transaction covers the whole path, so a failure part of the way down leaves no keys
    // behind.
    Transaction txn(*this, true);
    if (!Exists(parent.id)) return ERROR_KEY_DELETED;
    int64_t id = parent.id;
    bool created = false;
    for (size_t i = 0; i < parts.size(); ++i) {
      int64_t child = FindChild(id, parts[i]);
      if (child == 0) {
        // The right is asked of the handle passed in, and only when a name is missing. A path that
        // exists in full opens without it, on a read-only store too.
        if (readOnly_ || !(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        bool last = i + 1 == parts.size();
        child = AddChild(id, parts[i], last && lpClass != nullptr ? lpClass : "");
        // With A present, creating "A\B\C" gives B an empty class and C the caller's class, and
        // only C decides the disposition. An empty path creates nothing and reports an existing
        // key.
        created = last;
      }
      id = child;
    }
    txn.Commit();
    *phkResult = NewHandle(id, access);
    if (lpdwDisposition != nullptr)
      *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName,
                                      uint32_t* lpcchName, uint32_t* lpReserved, char* lpClass,
                                      uint32_t* lpcchClass, void* lpftLastWriteTime) {
  Key key;
  if (int32_t rc = Resolve(hKey, key)) return rc;
  if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr ||
      (lpClass != nullptr && lpcchClass == nullptr))
    return ERROR_INVALID_PARAMETER;
  if (!(key.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    Transaction txn(*this, false);
    if (!Exists(key.id)) return ERROR_KEY_DELETED;
    // The index is a position in the order of folded names, so adding or deleting a key between
    // calls shifts the ones after it. To delete while enumerating, collect the names first.
    Statement nth(*this,
                  "SELECT name, class, written FROM keys WHERE parent = ?1 "
                  "ORDER BY fold LIMIT 1 OFFSET ?2");
    if (!nth.Bind(1, key.id).Bind(2, dwIndex).Step()) return ERROR_NO_MORE_ITEMS;
    std::string name = nth.Bytes(0);
    std::string keyClass = nth.Bytes(1);
    int64_t written = nth.Int(2);
    // Both texts are checked before either is written, so ERROR_MORE_DATA leaves the caller's
    // buffers and lengths untouched.
    if (!NameFits(name, *lpcchName) || (lpClass != nullptr && !NameFits(keyClass, *lpcchClass)))
      return ERROR_MORE_DATA;
    PutName(name, lpName, lpcchName);
    if (lpClass != nullptr)
      PutName(keyClass, lpClass, lpcchClass);
    else if (lpcchClass != nullptr)
      *lpcchClass = static_cast<uint32_t>(keyClass.size());
    if (lpftLastWriteTime != nullptr) {
      // FILETIME is two 32-bit halves, the low one first.
      FileTime time{static_cast<uint32_t>(written), static_cast<uint32_t>(written >> 32)};
      std::memcpy(lpftLastWriteTime, &time, sizeof time);
    }
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::RegDeleteKeyA(int32_t hKey, const char* lpSubKey) {
  Key key;
  if (int32_t rc = Resolve(hKey, key)) return rc;
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (int32_t rc = SplitPath(lpSubKey, parts)) return rc;
  // An empty path deletes the handle's own key; a root cannot be deleted.
  if (readOnly_ || (parts.empty() && IsRoot(hKey))) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    Transaction txn(*this, true);
    if (!Exists(key.id)) return ERROR_KEY_DELETED;
    int64_t id = 0;
    // Existence, children and deletion share one write transaction, so another process cannot add
    // a subkey between the check and the removal.
    if (int32_t rc = WalkTo(key.id, parts, id)) return rc;
    // A handle that was opened onto a root names it with an empty path too.
    if (IsRootId(id) || HasChildren(id)) return ERROR_ACCESS_DENIED;
    // Handles open on this key stay in handles_ and can still be closed; other uses of them find
    // the row gone.
    RemoveKey(id);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::RegQueryValueExA(int32_t hKey, const char* lpValueName,
                                         uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData,
                                         uint32_t* lpcbData) {
  Key key;
  if (int32_t rc = Resolve(hKey, key)) return rc;
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    Transaction txn(*this, false);
    if (!Exists(key.id)) return ERROR_KEY_DELETED;
    Statement find(*this, "SELECT type, data FROM keyvalues WHERE key = ?1 AND fold = ?2");
    // A null name is read as the empty one, which is the key's default value.
    if (!find.Bind(1, key.id).BindText(2, Fold(ValueName(lpValueName))).Step())
      return ERROR_FILE_NOT_FOUND;
    auto type = static_cast<uint32_t>(find.Int(0));
    std::string data = find.Bytes(1);
    int32_t rc = ERROR_SUCCESS;
    // Data is copied whole or not at all. "eth0" with its NUL takes 5 bytes: a 4-byte buffer gets
    // ERROR_MORE_DATA and a size of 5.
    if (lpData != nullptr && data.size() > *lpcbData)
      rc = ERROR_MORE_DATA;
    else if (lpData != nullptr)
      std::memcpy(lpData, data.data(), data.size());
    // Size and type are set even when the buffer is null or too small, so a caller can ask first
    // and allocate then.
    if (lpcbData != nullptr) *lpcbData = static_cast<uint32_t>(data.size());
    if (lpType != nullptr) *lpType = type;
    return rc;
  });
}

int32_t SqliteRegistry::RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved,
                                       uint32_t dwType, const uint8_t* lpData, uint32_t cbData) {
  Key key;
  if (int32_t rc = Resolve(hKey, key)) return rc;
  std::string_view name = ValueName(lpValueName);
  if (Reserved != 0 || (lpData == nullptr && cbData != 0) || name.size() > kMaxValueName)
    return ERROR_INVALID_PARAMETER;
  if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    Transaction txn(*this, true);
    if (!Exists(key.id)) return ERROR_KEY_DELETED;
    // An existing value keeps its name's case and its place in the order.
    Statement upsert(*this,
                     "INSERT INTO keyvalues(key, name, fold, type, data) "
                     "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, fold) "
                     "DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.Bind(1, key.id).BindText(2, name).BindText(3, Fold(name)).Bind(4, dwType);
    // The bytes are stored as given: nothing is checked against dwType, and no NUL is added to a
    // string.
    upsert.BindBlob(5, lpData, cbData).Step();
    Touch(key.id);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName,
                                      uint32_t* lpcchValueName, uint32_t* lpReserved,
                                      uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) {
  Key key;
  if (int32_t rc = Resolve(hKey, key)) return rc;
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  if (!(key.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    Transaction txn(*this, false);
    if (!Exists(key.id)) return ERROR_KEY_DELETED;
    // Ids grow with insertion, so values come in the order they were first set. A value that is
    // deleted and set again moves to the end.
    Statement nth(*this,
                  "SELECT name, type, data FROM keyvalues WHERE key = ?1 "
                  "ORDER BY id LIMIT 1 OFFSET ?2");
    if (!nth.Bind(1, key.id).Bind(2, dwIndex).Step()) return ERROR_NO_MORE_ITEMS;
    std::string name = nth.Bytes(0);
    auto type = static_cast<uint32_t>(nth.Int(1));
    std::string data = nth.Bytes(2);
    // Name and data must both fit before either is copied. When they do not, the data size is
    // still reported, but the name length stays as the caller passed it.
    bool fits = NameFits(name, *lpcchValueName) && (lpData == nullptr || data.size() <= *lpcbData);
    if (fits) {
      PutName(name, lpValueName, lpcchValueName);
      if (lpData != nullptr) std::memcpy(lpData, data.data(), data.size());
    }
    if (lpcbData != nullptr) *lpcbData = static_cast<uint32_t>(data.size());
    if (lpType != nullptr) *lpType = type;
    return fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
  });
}

int32_t SqliteRegistry::RegDeleteValueA(int32_t hKey, const char* lpValueName) {
  Key key;
  if (int32_t rc = Resolve(hKey, key)) return rc;
  if (!(key.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    Transaction txn(*this, true);
    if (!Exists(key.id)) return ERROR_KEY_DELETED;
    Statement remove(*this, "DELETE FROM keyvalues WHERE key = ?1 AND fold = ?2");
    remove.Bind(1, key.id).BindText(2, Fold(ValueName(lpValueName))).Step();
    // Read before Touch, whose UPDATE would replace the count. Nothing deleted means an early
    // return, and the key keeps its last-write time.
    if (sqlite3_changes(db_) == 0) return ERROR_FILE_NOT_FOUND;
    Touch(key.id);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}
