/*
 * Answers the registry functions from two SQLite tables: `keys`, a tree linked by parent id, and
 * `keyvalues`, the values of each key. Handles live in memory and map to a key's row id and the
 * rights granted on it. Calls that work on a key pass through OnKey, which checks the handle, the
 * store, the arguments and the rights before it runs the call's body in one transaction. Opening
 * and creating go through OpenHandle, which wraps OnKey and adds a handle once the transaction is
 * done. Names are looked up by their folded form, while the stored name keeps the case it was
 * written in.
 */
#include "linux/store/SqliteRegistry.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

#include "linux/store/KeyNames.h"
#include "linux/store/SqliteRegistryRoots.h"
#include "linux/store/SqliteStatement.h"
#include "linux/store/SqliteTransaction.h"

using namespace Registry;

namespace {

// The first number NewHandle gives out, and the one it returns to after wrapping; above 0, because
// OpenHandle uses 0 for no handle.
constexpr int32_t kFirstHandle = 0x40;
using KeyNames::Fold;
using KeyNames::kMaxKeyName;
using KeyNames::kMaxValueName;

// Access rights beyond the key-specific ones in platform/Registry.h.
constexpr uint32_t kKeyCreateLink = 0x0020;
constexpr uint32_t kDelete = 0x00010000;
constexpr uint32_t kWriteDac = 0x00040000;
constexpr uint32_t kWriteOwner = 0x00080000;
// Grant drops these bits, so they have no effect on which key is opened or what it allows.
constexpr uint32_t kWow64Flags = 0x0300;
constexpr uint32_t kMaximumAllowed = 0x02000000;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericExecute = 0x20000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | kKeyCreateLink | kDelete | kWriteDac | kWriteOwner;

int32_t ValidIf(bool valid) {
  return valid ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// Splits a subkey path into its names: 161 for a leading backslash or an empty name inside the
// path, 87 for a name longer than a key name may be. One trailing backslash is ignored.
int32_t SplitPath(const char* subKey, std::vector<std::string_view>& parts) {
  std::string_view path = subKey != nullptr ? subKey : "";
  if (path.empty()) return ERROR_SUCCESS;
  if (path.front() == '\\') return ERROR_BAD_PATHNAME;
  // Just one backslash is taken off: `A\B\` gives A and B, while `A\\` still ends in an empty name
  // and fails with 161.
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

// A null name and an empty one mean the same value, the key's unnamed one.
std::string_view ValueName(const char* name) {
  return name != nullptr ? name : "";
}

// FILETIME: 100 ns units since 1601.
int64_t FileTimeNow() {
  auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  // The constant is the span from 1601 to 1970 in 100 ns units, so one second after the start of
  // 1970 gives 116444736010000000.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100 +
         116444736000000000LL;
}

// Writes `text` and its NUL when the buffer of `*capacity` bytes holds both; the length
// reported back leaves the NUL out.
void PutName(const std::string& text, char* buffer, uint32_t* capacity) {
  // Nothing is checked here: the caller must have asked NameFits first, or this writes past the
  // buffer.
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *capacity = static_cast<uint32_t>(text.size());
}

// The NUL counts towards the capacity, so a name of 3 bytes needs room for 4.
bool NameFits(const std::string& text, uint32_t capacity) {
  return text.size() + 1 <= capacity;
}

}  // namespace

SqliteRegistry::Opened SqliteRegistry::Open(const std::string& path) {
  StoreFile::Opened file = StoreFile::Open(path);
  Opened opened;
  opened.error = file.error;
  opened.movedAside = file.movedAside;
  // The store is made only from a file that opened without error; otherwise it stays null and
  // `error` says why. `movedAside` was copied out above because `file` is moved from here.
  if (file.error == ERROR_SUCCESS) opened.store.reset(new SqliteRegistry(std::move(file)));
  return opened;
}

// Makes a registry without a database whose calls on a known handle return `error`. A zero is
// replaced, since a zero open result would let calls through to a null `db_`.
std::unique_ptr<SqliteRegistry> SqliteRegistry::Refusing(int32_t error) {
  StoreFile::Opened none;
  none.error = error != ERROR_SUCCESS ? error : ERROR_REGISTRY_IO_FAILED;
  return std::unique_ptr<SqliteRegistry>(new SqliteRegistry(std::move(none)));
}

SqliteRegistry::SqliteRegistry(const std::string& path) : SqliteRegistry(StoreFile::Open(path)) {}

SqliteRegistry::SqliteRegistry(StoreFile::Opened file)
    : db_(std::move(file.db)),
      openResult_(file.error),
      movedAside_(std::move(file.movedAside)),
      nextHandle_(kFirstHandle) {}

SqliteRegistry::~SqliteRegistry() = default;

int32_t SqliteRegistry::Reset() {
  if (openResult_ != ERROR_SUCCESS) return openResult_;
  if (ReadOnly()) return ERROR_ACCESS_DENIED;
  // The roots are the rows without a parent, so they outlast the second DELETE and the UPDATE then
  // touches them alone. Handles are dropped after the commit, so that a failed statement leaves
  // both the rows and the open handles as they were.
  return Guarded([&] {
    SqliteTransaction txn(*db_, true);
    SqliteStatement(*db_, "DELETE FROM keyvalues").Step();
    SqliteStatement(*db_, "DELETE FROM keys WHERE parent IS NOT NULL").Step();
    SqliteStatement(*db_, "UPDATE keys SET written = 0").Step();
    txn.Commit();
    handles_.clear();
    nextHandle_ = kFirstHandle;
    return ERROR_SUCCESS;
  });
}

// The prologue that the calls on a key share, in the order Windows checks: the handle names a
// key (6), the store is usable, the call's own arguments are valid (`arguments`: 0, or the
// code they fail with), the handle was opened with `rights` (5); then, in one transaction, the
// key is still there (1018). `body(key)` runs inside that transaction, which is committed when
// it returns 0 and rolled back otherwise.
template <class Body>
int32_t SqliteRegistry::OnKey(int32_t hKey, int32_t arguments, uint32_t rights, bool write,
                              Body&& body) {
  Key key;
  // Resolve copies the entry into `key`, so the body does not depend on `handles_` staying
  // unchanged. An unknown handle is reported even when the store itself could not be opened.
  if (int32_t rc = Resolve(hKey, key)) return rc;
  if (arguments != ERROR_SUCCESS) return arguments;
  // Every bit of `rights` must be present; callers that pass 0 ask nothing of the handle here and
  // do any check of their own.
  if ((key.access & rights) != rights) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    SqliteTransaction txn(*db_, write);
    // The roots' rows are never deleted.
    if (!SqliteRegistryRoot::IsRootRow(key.id) && !Exists(key.id)) return ERROR_KEY_DELETED;
    // A body that returns a code after some writes leaves none of them behind, so bodies can
    // return early without undoing anything.
    int32_t rc = body(key);
    if (rc == ERROR_SUCCESS) txn.Commit();
    return rc;
  });
}

// What opening and creating share: the out-handle is cleared once the parent handle is known,
// the path must be valid and the rights asked for grantable; `walk(parent, parts, id)` finds
// (or makes) the key, and the new handle is made only once that is committed.
template <class Walk>
int32_t SqliteRegistry::OpenHandle(int32_t hKey, const char* lpSubKey, uint32_t samDesired,
                                   bool write, int32_t* phkResult, Walk&& walk) {
  Key parent;
  // Lookup rather than Resolve, so that the out-handle is cleared even when the store is unusable;
  // an unknown parent handle leaves it untouched.
  if (int32_t rc = Lookup(hKey, parent)) return rc;
  *phkResult = 0;
  Path parts;
  // A bad path is not returned at once but handed to OnKey, which reports an unusable store ahead
  // of it.
  int32_t arguments = SplitPath(lpSubKey, parts);
  uint32_t access = Grant(samDesired);
  if (arguments == ERROR_SUCCESS && ReadOnly() && (access & kWriteRights))
    arguments = ERROR_ACCESS_DENIED;
  int64_t id = 0;
  // No right is asked of the parent handle here; the walk that creates keys checks
  // KEY_CREATE_SUB_KEY itself.
  int32_t rc =
      OnKey(hKey, arguments, 0, write, [&](const Key& key) { return walk(key, parts, id); });
  if (rc != ERROR_SUCCESS) return rc;
  // This runs outside OnKey's guard, so it needs its own: storing the handle can run out of
  // memory. The out-handle then stays 0, though a key just created remains.
  return Guarded([&] {
    *phkResult = NewHandle(id, access);
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::Lookup(int32_t hKey, Key& key) const {
  // Roots have no entry in `handles_`: their row and rights are worked out on each call, without
  // the write rights when the store is read-only.
  if (SqliteRegistryRoot::IsRoot(hKey)) {
    key = {SqliteRegistryRoot::RowOf(hKey),
           ReadOnly() ? KEY_ALL_ACCESS & ~kWriteRights : KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  auto found = handles_.find(hKey);
  if (found == handles_.end()) return ERROR_INVALID_HANDLE;
  key = found->second;
  return ERROR_SUCCESS;
}

// Lookup plus the state of the store: the handle's own error comes first, then the code the store
// failed to open with, or 0.
int32_t SqliteRegistry::Resolve(int32_t hKey, Key& key) const {
  if (int32_t rc = Lookup(hKey, key)) return rc;
  return openResult_;
}

// Turns the access a caller asks for into the key-specific rights kept with the handle. Generic
// bits are masked out and replaced by what they stand for: generic read with KEY_SET_VALUE becomes
// KEY_READ and KEY_SET_VALUE.
uint32_t SqliteRegistry::Grant(uint32_t samDesired) const {
  uint32_t rights = samDesired & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll |
                                   kMaximumAllowed | kWow64Flags);
  if (samDesired & (kGenericRead | kGenericExecute)) rights |= KEY_READ;
  if (samDesired & kGenericWrite) rights |= KEY_WRITE;
  if (samDesired & (kGenericAll | kMaximumAllowed)) rights |= KEY_ALL_ACCESS;
  // Asking for the maximum on a read-only store succeeds with the write rights removed, even ones
  // named beside it. Without that flag they stay in, and OpenHandle refuses the call.
  if (ReadOnly() && (samDesired & kMaximumAllowed)) rights &= ~kWriteRights;
  return rights;
}

// Hands out 0x40, 0x44, 0x48 and so on, skipping numbers still in use, which matters once the
// counter has wrapped round to handles that were never closed.
int32_t SqliteRegistry::NewHandle(int64_t id, uint32_t access) {
  auto advance = [this] {
    // The comparison is made before adding, so the sum cannot overflow and handles stay positive.
    nextHandle_ = nextHandle_ > INT32_MAX - 4 ? kFirstHandle : nextHandle_ + 4;
  };
  while (handles_.count(nextHandle_) != 0) advance();
  int32_t handle = nextHandle_;
  // Moving on at once keeps a handle that is closed right away from being given out again by the
  // next call.
  advance();
  handles_[handle] = {id, access};
  return handle;
}

bool SqliteRegistry::Exists(int64_t id) {
  SqliteStatement find(*db_, "SELECT 1 FROM keys WHERE id = ?1");
  return find.Bind(1, id).Step();
}

// Returns the child's row id, or 0 for none; callers take 0 as missing, so no key row may have the
// id 0.
int64_t SqliteRegistry::FindChild(int64_t parent, std::string_view name) {
  SqliteStatement find(*db_, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  return find.Bind(1, parent).BindText(2, Fold(name)).Step() ? find.Int(0) : 0;
}

// Follows the names one level at a time from `from`. An empty path yields `from` itself, and `id`
// is written only when the whole path exists.
int32_t SqliteRegistry::WalkTo(int64_t from, const Path& parts, int64_t& id) {
  int64_t at = from;
  for (std::string_view part : parts) {
    at = FindChild(at, part);
    if (at == 0) return ERROR_FILE_NOT_FOUND;
  }
  id = at;
  return ERROR_SUCCESS;
}

// Adds a row without looking for an existing one, so the caller must have found no child of that
// name. "Net" is stored as given, with "NET" as the form it is found by.
int64_t SqliteRegistry::AddChild(int64_t parent, std::string_view name, std::string_view keyClass) {
  SqliteStatement insert(*db_,
                         "INSERT INTO keys(parent, name, fold, class, written) "
                         "VALUES(?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, parent).BindText(2, name).BindText(3, Fold(name)).BindText(4, keyClass);
  insert.Bind(5, FileTimeNow()).Step();
  // Read straight after the insert, because a later insert on this connection would replace it.
  int64_t id = db_->LastInsertId();
  Touch(parent);
  return id;
}

// One row is enough to answer, so the query stops at the first child.
bool SqliteRegistry::HasChildren(int64_t id) {
  SqliteStatement child(*db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  return child.Bind(1, id).Step();
}

// Deletes one key and its values but not its subkeys; the caller must have made sure there are
// none, or their rows would be left pointing at a missing parent.
void SqliteRegistry::RemoveKey(int64_t id) {
  int64_t parent = 0;
  {
    // The parent is read before the row goes, as Touch needs it afterwards; the block finishes
    // with this statement before the deletes run.
    SqliteStatement parentOf(*db_, "SELECT parent FROM keys WHERE id = ?1");
    if (parentOf.Bind(1, id).Step()) parent = parentOf.Int(0);
  }
  SqliteStatement(*db_, "DELETE FROM keyvalues WHERE key = ?1").Bind(1, id).Step();
  SqliteStatement(*db_, "DELETE FROM keys WHERE id = ?1").Bind(1, id).Step();
  Touch(parent);
}

// Sets a key's last-write time, which RegEnumKeyExA reports. An id without a row changes nothing.
void SqliteRegistry::Touch(int64_t id) {
  SqliteStatement touch(*db_, "UPDATE keys SET written = ?2 WHERE id = ?1");
  touch.Bind(1, id).Bind(2, FileTimeNow()).Step();
}

int32_t SqliteRegistry::RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t,
                                      uint32_t samDesired, int32_t* phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  return OpenHandle(hKey, lpSubKey, samDesired, false, phkResult,
                    [&](const Key& parent, const Path& parts, int64_t& id) {
                      // An empty path walks nowhere, so the call gives a second, independent
                      // handle to the same key with its own rights.
                      return WalkTo(parent.id, parts, id);
                    });
}

int32_t SqliteRegistry::RegCloseKey(int32_t hKey) {
  // Roots are not held in `handles_`, so closing one succeeds and changes nothing. Any other
  // handle can be closed once; a second close finds no entry. The database is not consulted, so a
  // handle to a deleted key closes too.
  if (SqliteRegistryRoot::IsRoot(hKey)) return ERROR_SUCCESS;
  return handles_.erase(hKey) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int32_t SqliteRegistry::RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                                        const char* lpClass, uint32_t, uint32_t samDesired,
                                        const void*, int32_t* phkResult,
                                        uint32_t* lpdwDisposition) {
  if (phkResult == nullptr || Reserved != 0) return ERROR_INVALID_PARAMETER;
  bool created = false;
  // Finds or adds each name in turn. With A present, `A\B\C` adds B with an empty class, then C
  // with the caller's class. All of it is one transaction, so a failure at C takes B back as well.
  auto walk = [&](const Key& parent, const Path& parts, int64_t& id) {
    id = parent.id;
    for (size_t i = 0; i < parts.size(); ++i) {
      int64_t child = FindChild(id, parts[i]);
      if (child == 0) {
        // Checked only when a key is missing, so creating a path that already exists works without
        // the right. It is the right of the handle passed in that counts, for each level added.
        if (ReadOnly() || !(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        bool last = i + 1 == parts.size();
        child = AddChild(id, parts[i], last && lpClass != nullptr ? lpClass : "");
        // A missing middle key sets this to false, but the last key below a new one must be new as
        // well and sets it to true.
        created = last;
      }
      id = child;
    }
    return ERROR_SUCCESS;
  };
  int32_t rc = OpenHandle(hKey, lpSubKey, samDesired, true, phkResult, walk);
  // Written on success alone; a failed call leaves the caller's disposition as it was.
  if (rc == ERROR_SUCCESS && lpdwDisposition != nullptr)
    *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return rc;
}

int32_t SqliteRegistry::RegEnumKeyExA(int32_t hKey, uint32_t dwIndex, char* lpName,
                                      uint32_t* lpcchName, uint32_t* lpReserved, char* lpClass,
                                      uint32_t* lpcchClass, void* lpftLastWriteTime) {
  int32_t arguments = ValidIf(lpName != nullptr && lpcchName != nullptr && lpReserved == nullptr &&
                              (lpClass == nullptr || lpcchClass != nullptr));
  return OnKey(hKey, arguments, KEY_ENUMERATE_SUB_KEYS, false, [&](const Key& key) {
    // The index is a position in the folded order at the time of the call, so deleting subkey 0
    // moves subkey 1 into its place. A caller that deletes while counting upwards skips keys.
    SqliteStatement nth(*db_,
                        "SELECT name, class, written FROM keys WHERE parent = ?1 "
                        "ORDER BY fold LIMIT 1 OFFSET ?2");
    if (!nth.Bind(1, key.id).Bind(2, dwIndex).Step()) return ERROR_NO_MORE_ITEMS;
    std::string name = nth.Bytes(0);
    std::string keyClass = nth.Bytes(1);
    int64_t written = nth.Int(2);
    // Both sizes are checked before either is written, so on ERROR_MORE_DATA the buffers and
    // lengths are unchanged.
    if (!NameFits(name, *lpcchName) || (lpClass != nullptr && !NameFits(keyClass, *lpcchClass)))
      return ERROR_MORE_DATA;
    PutName(name, lpName, lpcchName);
    if (lpClass != nullptr)
      PutName(keyClass, lpClass, lpcchClass);
    else if (lpcchClass != nullptr)
      *lpcchClass = static_cast<uint32_t>(keyClass.size());
    if (lpftLastWriteTime != nullptr) {
      // The low 32 bits go first, then the high ones: 0x100000002 is stored as 2 and 1. Copying
      // bytes asks no alignment of the caller's pointer.
      FileTime time{static_cast<uint32_t>(written), static_cast<uint32_t>(written >> 32)};
      std::memcpy(lpftLastWriteTime, &time, sizeof time);
    }
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::RegDeleteKeyA(int32_t hKey, const char* lpSubKey) {
  Path parts;
  // A null path is an error, while an empty one is valid and names the handle's own key.
  int32_t arguments = lpSubKey == nullptr ? ERROR_INVALID_PARAMETER : SplitPath(lpSubKey, parts);
  // An empty path deletes the handle's own key; a root cannot be deleted.
  if (arguments == ERROR_SUCCESS &&
      (ReadOnly() || (parts.empty() && SqliteRegistryRoot::IsRoot(hKey))))
    arguments = ERROR_ACCESS_DENIED;
  return OnKey(hKey, arguments, 0, true, [&](const Key& key) {
    int64_t id = 0;
    // The path may end on a root or on a key with subkeys, and neither may go; the caller has to
    // delete the subkeys first, as MirrorKey::DeleteTree does.
    if (int32_t rc = WalkTo(key.id, parts, id)) return rc;
    // A handle that was opened onto a root names it with an empty path too.
    if (SqliteRegistryRoot::IsRootRow(id) || HasChildren(id)) return ERROR_ACCESS_DENIED;
    // Handles still open on this key keep their entries; the Exists check in OnKey is what answers
    // for them.
    RemoveKey(id);
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::RegQueryValueExA(int32_t hKey, const char* lpValueName,
                                         uint32_t* lpReserved, uint32_t* lpType, uint8_t* lpData,
                                         uint32_t* lpcbData) {
  // Data without a size is refused, since the buffer's length would be unknown. A size without
  // data is allowed and asks how much room is needed, as MirrorKey::String does first.
  int32_t arguments = ValidIf(lpReserved == nullptr && (lpData == nullptr || lpcbData != nullptr));
  return OnKey(hKey, arguments, KEY_QUERY_VALUE, false, [&](const Key& key) {
    SqliteStatement find(*db_, "SELECT type, data FROM keyvalues WHERE key = ?1 AND fold = ?2");
    if (!find.Bind(1, key.id).BindText(2, Fold(ValueName(lpValueName))).Step())
      return ERROR_FILE_NOT_FOUND;
    auto type = static_cast<uint32_t>(find.Int(0));
    std::string data = find.Bytes(1);
    int32_t rc = ERROR_SUCCESS;
    // This must compare before `*lpcbData` is overwritten below. A 5-byte value offered 3 bytes
    // returns ERROR_MORE_DATA, copies nothing and still reports 5 and the type, so the caller can
    // try again with enough room.
    if (lpData != nullptr && data.size() > *lpcbData)
      rc = ERROR_MORE_DATA;
    else if (lpData != nullptr)
      std::memcpy(lpData, data.data(), data.size());
    if (lpcbData != nullptr) *lpcbData = static_cast<uint32_t>(data.size());
    if (lpType != nullptr) *lpType = type;
    return rc;
  });
}

int32_t SqliteRegistry::RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved,
                                       uint32_t dwType, const uint8_t* lpData, uint32_t cbData) {
  std::string_view name = ValueName(lpValueName);
  // Null data is accepted for a size of 0, which stores an empty value. The name is limited only
  // here, where it would be stored.
  int32_t arguments =
      ValidIf(Reserved == 0 && (lpData != nullptr || cbData == 0) && name.size() <= kMaxValueName);
  return OnKey(hKey, arguments, KEY_SET_VALUE, true, [&](const Key& key) {
    // An existing value keeps its name's case and its place in the order.
    SqliteStatement upsert(*db_,
                           "INSERT INTO keyvalues(key, name, fold, type, data) "
                           "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, fold) "
                           "DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.Bind(1, key.id).BindText(2, name).BindText(3, Fold(name)).Bind(4, dwType);
    // The bytes are stored exactly as given, with no NUL added to a string, so a later query
    // returns the same length.
    upsert.BindBlob(5, lpData, cbData).Step();
    // Runs even when the new data equals the old, so each successful write moves the key's time.
    Touch(key.id);
    return ERROR_SUCCESS;
  });
}

int32_t SqliteRegistry::RegEnumValueA(int32_t hKey, uint32_t dwIndex, char* lpValueName,
                                      uint32_t* lpcchValueName, uint32_t* lpReserved,
                                      uint32_t* lpType, uint8_t* lpData, uint32_t* lpcbData) {
  int32_t arguments = ValidIf(lpValueName != nullptr && lpcchValueName != nullptr &&
                              lpReserved == nullptr && (lpData == nullptr || lpcbData != nullptr));
  return OnKey(hKey, arguments, KEY_QUERY_VALUE, false, [&](const Key& key) {
    // Values are ordered by row id, not by name as subkeys are, and an update keeps the row, so
    // rewriting a value does not move it.
    SqliteStatement nth(*db_,
                        "SELECT name, type, data FROM keyvalues WHERE key = ?1 "
                        "ORDER BY id LIMIT 1 OFFSET ?2");
    if (!nth.Bind(1, key.id).Bind(2, dwIndex).Step()) return ERROR_NO_MORE_ITEMS;
    std::string name = nth.Bytes(0);
    auto type = static_cast<uint32_t>(nth.Int(1));
    std::string data = nth.Bytes(2);
    // Name and data are copied together or not at all. The data size and type are reported either
    // way, but the name's length only on success, so a caller whose name buffer is too small is
    // not told the size it needs.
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
  return OnKey(hKey, ERROR_SUCCESS, KEY_SET_VALUE, true, [&](const Key& key) {
    SqliteStatement remove(*db_, "DELETE FROM keyvalues WHERE key = ?1 AND fold = ?2");
    remove.Bind(1, key.id).BindText(2, Fold(ValueName(lpValueName))).Step();
    // The count is read before Touch, whose UPDATE would replace it. Deleting a value that is not
    // there leaves the key's time alone.
    if (db_->Changes() == 0) return ERROR_FILE_NOT_FOUND;
    Touch(key.id);
    return ERROR_SUCCESS;
  });
}
