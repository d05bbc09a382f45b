// The registry store under random sequences of the nine registry functions: random handles
// (roots, open, closed, made up), key paths and value names (case variants, bad paths, names at
// and past the length limits, arbitrary bytes), types, data and buffer sizes, optional pointers
// left out or passed where they must not be.
//
// A model of the keys and values follows every call the store reports as done. Invariants:
//  - no crash and no memory fault (ASan, UBSan);
//  - nothing is written past the capacity a call was given: every out buffer is followed by
//    canary bytes, and is exactly as large as that on the heap;
//  - what the store reports agrees with the model: a handle is valid exactly when it is a root
//    or open; a key opens exactly when it exists; every value reads back, by name and by
//    enumeration, with the type and bytes last written, and keys enumerate in name order;
//  - at the end, a sweep over every key of the model reads all values and subkeys back;
//  - one store serves every input: resetting it afterwards leaves no key, no value and no open
//    handle behind, and handles are numbered as in a fresh store again.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "linux/SqliteRegistry.h"

namespace {

using namespace Registry;

constexpr size_t kCanary = 16;
constexpr uint8_t kCanaryByte = 0xA5;
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr int kMaxCalls = 64;

const int32_t kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                          HKEY_CURRENT_CONFIG};

// Upper-cases ASCII letters, as the store compares names. The model folds names of 16 KiB.
FUZZ_UNTRACED std::string Fold(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// An out buffer of `capacity` bytes followed by canaries, exactly that large on the heap.
class OutBuffer {
 public:
  explicit OutBuffer(size_t capacity)
      : capacity_(capacity), bytes_(new uint8_t[capacity + kCanary]) {
    std::memset(bytes_.get(), kCanaryByte, capacity + kCanary);
  }
  uint8_t* data() { return bytes_.get(); }
  char* text() { return reinterpret_cast<char*>(bytes_.get()); }
  size_t capacity() const { return capacity_; }
  // The canaries after the capacity still as they were.
  bool Intact() const {
    for (size_t i = capacity_; i < capacity_ + kCanary; ++i)
      if (bytes_[i] != kCanaryByte) return false;
    return true;
  }

 private:
  size_t capacity_;
  std::unique_ptr<uint8_t[]> bytes_;
};

struct Value {
  std::string name;
  uint32_t type = 0;
  std::string data;
};

struct Key {
  int parent = -1;
  std::string name;
  std::string keyClass;
  bool alive = true;
  std::map<std::string, int> children;                // by folded name, so in the store's order
  std::vector<std::pair<std::string, Value>> values;  // folded name and value, creation order

  Value* Find(const std::string& valueName) {
    const std::string wanted = Fold(valueName);
    for (auto& [fold, value] : values)
      if (fold == wanted) return &value;
    return nullptr;
  }
};

// The path rules: no leading backslash, no empty name, names up to 255 bytes; one trailing
// backslash is ignored.
std::optional<std::vector<std::string>> Split(const char* subKey) {
  std::string path = subKey != nullptr ? subKey : "";
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  if (path.front() == '\\') return std::nullopt;
  if (path.back() == '\\') path.pop_back();
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string part = path.substr(start, end == std::string::npos ? end : end - start);
    if (part.empty() || part.size() > kMaxKeyName) return std::nullopt;
    parts.push_back(part);
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// SQLite's own memory from the C library directly, past AddressSanitizer and libFuzzer's
// malloc hooks: SQLite is not the code under test, and its allocations were a third of the time
// of every input. Each block carries its size in front, as SQLite asks for it.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

constexpr size_t kSizeHeader = 16;

void* SqliteMalloc(int size) {
  auto* block = static_cast<uint8_t*>(__libc_malloc(kSizeHeader + static_cast<size_t>(size)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return block + kSizeHeader;
}

void SqliteFree(void* memory) {
  if (memory != nullptr) __libc_free(static_cast<uint8_t*>(memory) - kSizeHeader);
}

void* SqliteRealloc(void* memory, int size) {
  auto* block = static_cast<uint8_t*>(
      __libc_realloc(static_cast<uint8_t*>(memory) - kSizeHeader, kSizeHeader + size));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return block + kSizeHeader;
}

int SqliteSize(void* memory) {
  int size = 0;
  std::memcpy(&size, static_cast<uint8_t*>(memory) - kSizeHeader, sizeof size);
  return size;
}

int SqliteRoundup(int size) {
  return (size + 7) & ~7;
}

int SqliteInit(void*) {
  return SQLITE_OK;
}

void SqliteShutdown(void*) {}

void UseUntracedSqliteMemory() {
  static const sqlite3_mem_methods kMethods = {SqliteMalloc,   SqliteFree,    SqliteRealloc,
                                               SqliteSize,     SqliteRoundup, SqliteInit,
                                               SqliteShutdown, nullptr};
  int rc = sqlite3_config(SQLITE_CONFIG_MALLOC, &kMethods);
  FUZZ_CHECK(rc == SQLITE_OK, "SQLite's memory: %d", rc);
}

// The one store of the process, and the handle that a fresh store gives first.
struct Shared {
  SqliteRegistry& store;
  int32_t firstHandle;
};

Shared& TheStore() {
  static Shared shared = [] {
    UseUntracedSqliteMemory();
    SqliteRegistry::Opened opened = SqliteRegistry::Open(":memory:");
    FUZZ_CHECK(opened.store, "in-memory store: %d", opened.error);
    SqliteRegistry& store = *opened.store.release();  // lives as long as the process
    int32_t first = 0;
    FUZZ_CHECK(store.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &first) == ERROR_SUCCESS,
               "the root does not open");
    FUZZ_CHECK(store.Reset() == ERROR_SUCCESS, "a fresh store does not reset");
    return Shared{store, first};
  }();
  return shared;
}

class Session {
 public:
  explicit Session(FuzzInput& in) : in_(in), store_(TheStore().store) {
    for (int32_t root : kRoots) {
      handles_[root] = static_cast<int>(keys_.size());
      keys_.push_back(Key{});
    }
  }

  void Run() {
    for (int n = 0; n < kMaxCalls && !in_.Empty(); ++n) {
      switch (in_.Byte() % 9) {
        case 0:
          Open();
          break;
        case 1:
          Create();
          break;
        case 2:
          Close();
          break;
        case 3:
          EnumKey();
          break;
        case 4:
          DeleteKey();
          break;
        case 5:
          Query();
          break;
        case 6:
          Set();
          break;
        case 7:
          EnumValue();
          break;
        default:
          DeleteValue();
          break;
      }
    }
    Sweep();
    ResetAndCheck();
  }

 private:
  // --- choices drawn from the input

  int32_t PickHandle() {
    uint8_t pick = in_.Byte();
    if (pick < 40) return kRoots[pick % std::size(kRoots)];
    if (pick < 200 && !opened_.empty()) return opened_[pick % opened_.size()];
    if (pick < 230 && !closed_.empty()) return closed_[pick % closed_.size()];
    return in_.Take<int32_t>();
  }

  std::string PickName() {
    static const std::string kNames[] = {"Software",
                                         "SOFTWARE",
                                         "software",
                                         "NetworkCards",
                                         "1",
                                         "2",
                                         "Connection",
                                         "ShowIcon",
                                         "SHOWICON",
                                         "Name",
                                         "\xC3\xA4",
                                         "\xC3\x84",
                                         "",
                                         std::string(kMaxKeyName, 'k'),
                                         std::string(kMaxKeyName + 1, 'k')};
    uint8_t pick = in_.Byte();
    if (pick < 2 * std::size(kNames)) return kNames[pick % std::size(kNames)];
    std::string text = in_.Text(24);
    return text.substr(0, text.find('\0'));
  }

  // nullptr, a path of pool names, or bytes of the input as they come.
  std::optional<std::string> PickPath() {
    uint8_t form = in_.Byte();
    if (form % 8 == 0) return std::nullopt;
    if (form % 8 == 1) {
      std::string text = in_.Text(40);
      return text.substr(0, text.find('\0'));
    }
    std::string path;
    int parts = form % 4;
    for (int i = 0; i < parts; ++i) path += (i > 0 ? "\\" : "") + PickName();
    if (form & 0x80) path += '\\';
    return path;
  }

  std::optional<std::string> PickValueName() {
    uint8_t form = in_.Byte();
    if (form % 16 == 0) return std::nullopt;
    // Names at and past the limit are rare: each costs a fold and a copy of 16 KiB per call.
    if (form % 64 == 1) return std::string(kMaxValueName + (form & 0x40 ? 1 : 0), 'v');
    return PickName();
  }

  uint32_t PickAccess() {
    static const uint32_t kAccess[] = {KEY_READ,      KEY_WRITE,  KEY_ALL_ACCESS, KEY_QUERY_VALUE,
                                       KEY_SET_VALUE, 0x80000000, 0x02000000,     0};
    uint8_t pick = in_.Byte();
    return pick < 4 * std::size(kAccess) ? kAccess[pick % std::size(kAccess)]
                                         : in_.Take<uint32_t>();
  }

  // A capacity for an out buffer, or none (no size pointer at all).
  std::optional<uint32_t> PickCapacity() {
    uint8_t pick = in_.Byte();
    if (pick == 0xFF) return std::nullopt;
    return pick % 72;
  }

  // --- the model

  // The model key behind a handle, or none for one that is neither a root nor open.
  std::optional<int> KeyOf(int32_t handle) const {
    auto found = handles_.find(handle);
    if (found == handles_.end()) return std::nullopt;
    return found->second;
  }

  std::optional<int> Walk(int from, const std::vector<std::string>& parts) const {
    int at = from;
    for (const std::string& part : parts) {
      auto child = keys_[at].children.find(Fold(part));
      if (child == keys_[at].children.end()) return std::nullopt;
      at = child->second;
    }
    return at;
  }

  // The invariants of every call's handle: a root or open handle is never invalid, any other
  // is (unless the call refused its parameters first); a deleted key does nothing but close.
  void CheckHandle(const char* call, int32_t handle, int32_t rc, bool closing = false) {
    if (trace_) std::fprintf(stderr, "%s(0x%x) = %d\n", call, handle, rc);
    std::optional<int> key = KeyOf(handle);
    if (!key) {
      FUZZ_CHECK(rc == ERROR_INVALID_HANDLE || rc == ERROR_INVALID_PARAMETER,
                 "%s on unknown handle 0x%x: %d", call, handle, rc);
      return;
    }
    FUZZ_CHECK(rc != ERROR_INVALID_HANDLE, "%s on open handle 0x%x: 6", call, handle);
    if (!keys_[*key].alive && !closing)
      FUZZ_CHECK(rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_MORE_DATA &&
                     rc != ERROR_NO_MORE_ITEMS,
                 "%s on a deleted key: %d", call, rc);
  }

  void Track(int32_t handle, int key) {
    FUZZ_CHECK(!KeyOf(handle), "new handle 0x%x is already in use", handle);
    FUZZ_CHECK(tracked_++ > 0 || handle == TheStore().firstHandle,
               "the first handle of an input is 0x%x, a fresh store's 0x%x", handle,
               TheStore().firstHandle);
    handles_[handle] = key;
    opened_.push_back(handle);
    closed_.erase(std::remove(closed_.begin(), closed_.end(), handle), closed_.end());
  }

  // --- the calls

  void Open() {
    int32_t parent = PickHandle();
    std::optional<std::string> path = PickPath();
    uint32_t access = PickAccess();
    bool noResult = in_.Byte() == 0xFF;
    int32_t result = -1;
    const char* subKey = path ? path->c_str() : nullptr;
    int32_t rc = store_.RegOpenKeyExA(parent, subKey, 0, access, noResult ? nullptr : &result);
    CheckHandle("RegOpenKeyExA", parent, rc);
    std::optional<int> from = KeyOf(parent);
    if (!from || !keys_[*from].alive) return;
    auto parts = Split(subKey);
    if (rc == ERROR_SUCCESS) {
      FUZZ_CHECK(parts, "RegOpenKeyExA opened the bad path \"%s\"", subKey);
      std::optional<int> key = Walk(*from, *parts);
      FUZZ_CHECK(key, "RegOpenKeyExA opened \"%s\", which does not exist", subKey);
      Track(result, *key);
    } else if (rc == ERROR_FILE_NOT_FOUND) {
      FUZZ_CHECK(parts && !Walk(*from, *parts), "RegOpenKeyExA did not find \"%s\"", subKey);
    }
  }

  void Create() {
    int32_t parent = PickHandle();
    std::optional<std::string> path = PickPath();
    std::optional<std::string> keyClass;
    if (in_.Byte() & 1) keyClass = PickName();
    uint32_t access = PickAccess();
    uint8_t flags = in_.Byte();
    uint32_t reserved = flags == 0xFF ? 1 : 0;
    int32_t result = -1;
    uint32_t disposition = 0;
    const char* subKey = path ? path->c_str() : nullptr;
    int32_t rc = store_.RegCreateKeyExA(
        parent, subKey, reserved, keyClass ? keyClass->c_str() : nullptr, 0, access, nullptr,
        flags == 0xFE ? nullptr : &result, flags & 1 ? &disposition : nullptr);
    CheckHandle("RegCreateKeyExA", parent, rc);
    std::optional<int> from = KeyOf(parent);
    if (rc != ERROR_SUCCESS || !from) return;
    auto parts = Split(subKey);
    FUZZ_CHECK(parts, "RegCreateKeyExA made the bad path \"%s\"", subKey);
    int at = *from;
    bool created = false;
    for (size_t i = 0; i < parts->size(); ++i) {
      const std::string& part = (*parts)[i];
      auto child = keys_[at].children.find(Fold(part));
      if (child != keys_[at].children.end()) {
        at = child->second;
        continue;
      }
      bool last = i + 1 == parts->size();
      Key key;
      key.parent = at;
      key.name = part;
      key.keyClass = last && keyClass ? *keyClass : "";
      keys_.push_back(key);
      int id = static_cast<int>(keys_.size()) - 1;
      keys_[at].children[Fold(part)] = id;
      at = id;
      created = last;
    }
    if (flags & 1)
      FUZZ_CHECK(disposition == (created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY),
                 "disposition %u for \"%s\"", disposition, subKey);
    Track(result, at);
  }

  void Close() {
    int32_t handle = PickHandle();
    int32_t rc = store_.RegCloseKey(handle);
    CheckHandle("RegCloseKey", handle, rc, true);
    bool root = std::find(std::begin(kRoots), std::end(kRoots), handle) != std::end(kRoots);
    if (rc != ERROR_SUCCESS || root) return;
    handles_.erase(handle);
    opened_.erase(std::remove(opened_.begin(), opened_.end(), handle), opened_.end());
    closed_.push_back(handle);
  }

  void EnumKey() {
    int32_t handle = PickHandle();
    uint32_t index = in_.Byte() % 8;
    std::optional<uint32_t> nameCap = PickCapacity();
    std::optional<uint32_t> classCap = PickCapacity();
    uint8_t flags = in_.Byte();
    OutBuffer name(nameCap.value_or(0)), cls(classCap.value_or(0)), time(sizeof(FileTime));
    uint32_t nameSize = nameCap.value_or(0), classSize = classCap.value_or(0);
    uint32_t reserved = 0;
    bool withClass = flags & 1;
    int32_t rc = store_.RegEnumKeyExA(
        handle, index, flags & 8 ? nullptr : name.text(), nameCap ? &nameSize : nullptr,
        flags == 0xFF ? &reserved : nullptr, withClass ? cls.text() : nullptr,
        classCap ? &classSize : nullptr, flags & 2 ? time.data() : nullptr);
    CheckHandle("RegEnumKeyExA", handle, rc);
    FUZZ_CHECK(name.Intact() && cls.Intact() && time.Intact(), "RegEnumKeyExA wrote past a buffer");
    std::optional<int> key = KeyOf(handle);
    if (!key || (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA && rc != ERROR_NO_MORE_ITEMS)) return;
    const auto& children = keys_[*key].children;
    if (rc == ERROR_NO_MORE_ITEMS) {
      FUZZ_CHECK(index >= children.size(), "no subkey %u of %zu", index, children.size());
      return;
    }
    FUZZ_CHECK(index < children.size(), "subkey %u of %zu", index, children.size());
    const Key& child = keys_[std::next(children.begin(), index)->second];
    if (rc == ERROR_MORE_DATA) {
      FUZZ_CHECK(child.name.size() + 1 > name.capacity() ||
                     (withClass && child.keyClass.size() + 1 > cls.capacity()),
                 "RegEnumKeyExA: more data, yet \"%s\" fits", child.name.c_str());
      return;
    }
    FUZZ_CHECK(nameSize == child.name.size() && std::string(name.text(), nameSize) == child.name &&
                   name.text()[nameSize] == '\0',
               "subkey %u: \"%.*s\" (%u), expected \"%s\"", index, static_cast<int>(nameSize),
               name.text(), nameSize, child.name.c_str());
    if (withClass)
      FUZZ_CHECK(classSize == child.keyClass.size() &&
                     std::string(cls.text(), classSize) == child.keyClass,
                 "class of subkey %u", index);
  }

  void DeleteKey() {
    int32_t handle = PickHandle();
    std::optional<std::string> path = PickPath();
    const char* subKey = path ? path->c_str() : nullptr;
    int32_t rc = store_.RegDeleteKeyA(handle, subKey);
    CheckHandle("RegDeleteKeyA", handle, rc);
    std::optional<int> from = KeyOf(handle);
    if (rc != ERROR_SUCCESS || !from) return;
    auto parts = Split(subKey);
    FUZZ_CHECK(parts, "RegDeleteKeyA took the bad path \"%s\"", subKey);
    std::optional<int> target = Walk(*from, *parts);
    FUZZ_CHECK(target, "RegDeleteKeyA deleted \"%s\", which does not exist", subKey);
    Key& key = keys_[*target];
    FUZZ_CHECK(key.parent >= 0, "RegDeleteKeyA deleted a root");
    FUZZ_CHECK(key.children.empty(), "RegDeleteKeyA deleted \"%s\" with subkeys", subKey);
    keys_[key.parent].children.erase(Fold(key.name));
    key.alive = false;
    key.values.clear();
  }

  void Query() {
    int32_t handle = PickHandle();
    std::optional<std::string> valueName = PickValueName();
    std::optional<uint32_t> cap = PickCapacity();
    uint8_t flags = in_.Byte();
    OutBuffer data(cap.value_or(0));
    uint32_t size = cap.value_or(0), type = 0xDEAD, reserved = 0;
    bool withData = !(flags & 1);
    int32_t rc = store_.RegQueryValueExA(
        handle, valueName ? valueName->c_str() : nullptr, flags == 0xFF ? &reserved : nullptr,
        flags & 2 ? nullptr : &type, withData ? data.data() : nullptr, cap ? &size : nullptr);
    CheckHandle("RegQueryValueExA", handle, rc);
    FUZZ_CHECK(data.Intact(), "RegQueryValueExA wrote past %zu bytes (rc %d)", data.capacity(), rc);
    std::optional<int> key = KeyOf(handle);
    if (!key || !keys_[*key].alive) return;
    Value* value = keys_[*key].Find(valueName.value_or(""));
    if (rc == ERROR_FILE_NOT_FOUND)
      FUZZ_CHECK(!value, "value \"%.40s\" not found", valueName.value_or("").c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return;
    FUZZ_CHECK(value, "value \"%.40s\" read, never written", valueName.value_or("").c_str());
    if (!(flags & 2)) FUZZ_CHECK(type == value->type, "type %u, written %u", type, value->type);
    if (cap)
      FUZZ_CHECK(size == value->data.size(), "size %u, written %zu", size, value->data.size());
    if (rc == ERROR_MORE_DATA)
      FUZZ_CHECK(withData && cap && value->data.size() > *cap, "more data for %zu bytes in %u",
                 value->data.size(), *cap);
    else if (withData && cap)
      FUZZ_CHECK(std::memcmp(data.data(), value->data.data(), value->data.size()) == 0,
                 "value \"%.40s\" reads back other bytes", value->name.c_str());
  }

  void Set() {
    int32_t handle = PickHandle();
    std::optional<std::string> valueName = PickValueName();
    uint8_t typePick = in_.Byte();
    uint32_t type = typePick < 200 ? typePick % 5 : in_.Take<uint32_t>();
    std::string bytes = in_.Text(64);
    uint8_t flags = in_.Byte();
    // The data travels in a buffer of exactly its size, so that reading past it is caught.
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    bool noData = flags == 0xFF;
    int32_t rc = store_.RegSetValueExA(handle, valueName ? valueName->c_str() : nullptr,
                                       flags == 0xFE ? 1 : 0, type, noData ? nullptr : data.get(),
                                       static_cast<uint32_t>(bytes.size()));
    CheckHandle("RegSetValueExA", handle, rc);
    std::optional<int> key = KeyOf(handle);
    if (rc != ERROR_SUCCESS || !key) return;
    std::string name = valueName.value_or("");
    FUZZ_CHECK(name.size() <= kMaxValueName, "a %zu-byte value name was taken", name.size());
    Key& k = keys_[*key];
    if (Value* value = k.Find(name)) {
      value->type = type;
      value->data = noData ? "" : bytes;
    } else {
      k.values.push_back({Fold(name), Value{name, type, noData ? "" : bytes}});
    }
  }

  void EnumValue() {
    int32_t handle = PickHandle();
    uint32_t index = in_.Byte() % 8;
    std::optional<uint32_t> nameCap = PickCapacity();
    std::optional<uint32_t> dataCap = PickCapacity();
    uint8_t flags = in_.Byte();
    OutBuffer name(nameCap.value_or(0)), data(dataCap.value_or(0));
    uint32_t nameSize = nameCap.value_or(0), dataSize = dataCap.value_or(0), type = 0xDEAD;
    uint32_t reserved = 0;
    bool withData = !(flags & 1);
    int32_t rc = store_.RegEnumValueA(
        handle, index, flags & 8 ? nullptr : name.text(), nameCap ? &nameSize : nullptr,
        flags == 0xFF ? &reserved : nullptr, flags & 2 ? nullptr : &type,
        withData ? data.data() : nullptr, dataCap ? &dataSize : nullptr);
    CheckHandle("RegEnumValueA", handle, rc);
    FUZZ_CHECK(name.Intact() && data.Intact(), "RegEnumValueA wrote past a buffer (rc %d)", rc);
    std::optional<int> key = KeyOf(handle);
    if (!key || (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA && rc != ERROR_NO_MORE_ITEMS)) return;
    const auto& values = keys_[*key].values;
    if (rc == ERROR_NO_MORE_ITEMS) {
      FUZZ_CHECK(index >= values.size(), "no value %u of %zu", index, values.size());
      return;
    }
    FUZZ_CHECK(index < values.size(), "value %u of %zu", index, values.size());
    const Value& value = values[index].second;
    if (rc == ERROR_MORE_DATA) {
      FUZZ_CHECK(value.name.size() + 1 > name.capacity() ||
                     (withData && value.data.size() > data.capacity()),
                 "RegEnumValueA: more data, yet value %u fits", index);
      return;
    }
    FUZZ_CHECK(nameSize == value.name.size() && std::string(name.text(), nameSize) == value.name &&
                   name.text()[nameSize] == 0,
               "value %u is named \"%.*s\", expected \"%.40s\"", index, static_cast<int>(nameSize),
               name.text(), value.name.c_str());
    if (!(flags & 2)) FUZZ_CHECK(type == value.type, "value %u: type %u", index, type);
    if (dataCap)
      FUZZ_CHECK(dataSize == value.data.size(), "value %u: size %u, written %zu", index, dataSize,
                 value.data.size());
    if (withData)
      FUZZ_CHECK(std::memcmp(data.data(), value.data.data(), value.data.size()) == 0,
                 "value %u reads back other bytes", index);
  }

  void DeleteValue() {
    int32_t handle = PickHandle();
    std::optional<std::string> valueName = PickValueName();
    int32_t rc = store_.RegDeleteValueA(handle, valueName ? valueName->c_str() : nullptr);
    CheckHandle("RegDeleteValueA", handle, rc);
    std::optional<int> key = KeyOf(handle);
    if (!key || !keys_[*key].alive) return;
    auto& values = keys_[*key].values;
    std::string fold = Fold(valueName.value_or(""));
    auto found = std::find_if(values.begin(), values.end(),
                              [&](const auto& entry) { return entry.first == fold; });
    if (rc == ERROR_FILE_NOT_FOUND)
      FUZZ_CHECK(found == values.end(), "RegDeleteValueA did not find a written value");
    if (rc != ERROR_SUCCESS) return;
    FUZZ_CHECK(found != values.end(), "RegDeleteValueA deleted a value never written");
    values.erase(found);
  }

  // --- the final read-back

  // Every key of the model, from the roots down, each opened from its parent.
  void Sweep() {
    for (size_t root = 0; root < std::size(kRoots); ++root)
      SweepKey(kRoots[root], static_cast<int>(root), "");
  }

  void SweepKey(int32_t handle, int id, const std::string& path) {
    const Key& key = keys_[id];
    SweepValues(handle, key, path);
    SweepSubkeys(handle, key, path);
    for (const auto& [fold, child] : key.children) {
      const std::string& name = keys_[child].name;
      const std::string below = path.empty() ? name : path + "\\" + name;
      int32_t sub = 0;
      int32_t rc = store_.RegOpenKeyExA(handle, name.c_str(), 0, KEY_READ, &sub);
      FUZZ_CHECK(rc == ERROR_SUCCESS, "key \"%.300s\" does not open: %d", below.c_str(), rc);
      SweepKey(sub, child, below);
      store_.RegCloseKey(sub);
    }
  }

  void SweepValues(int32_t handle, const Key& key, const std::string& path) {
    size_t longest = 0;
    for (const auto& [fold, value] : key.values) longest = std::max(longest, value.name.size());
    const auto capacity = static_cast<uint32_t>(longest + 1);
    for (uint32_t i = 0;; ++i) {
      OutBuffer name(capacity), data(128);
      uint32_t nameSize = capacity, dataSize = 128, type = 0;
      int32_t rc = store_.RegEnumValueA(handle, i, name.text(), &nameSize, nullptr, &type,
                                        data.data(), &dataSize);
      if (rc == ERROR_NO_MORE_ITEMS) {
        FUZZ_CHECK(i == key.values.size(), "\"%.300s\" has %u values, written %zu", path.c_str(), i,
                   key.values.size());
        return;
      }
      FUZZ_CHECK(rc == ERROR_SUCCESS && i < key.values.size(), "value %u of \"%.300s\": %d", i,
                 path.c_str(), rc);
      const Value& value = key.values[i].second;
      FUZZ_CHECK(std::string(name.text(), nameSize) == value.name && type == value.type &&
                     std::string(reinterpret_cast<char*>(data.data()), dataSize) == value.data,
                 "value %u of \"%.300s\" reads back otherwise", i, path.c_str());
    }
  }

  void SweepSubkeys(int32_t handle, const Key& key, const std::string& path) {
    auto child = key.children.begin();
    for (uint32_t i = 0;; ++i, ++child) {
      OutBuffer name(kMaxKeyName + 1);
      uint32_t nameSize = kMaxKeyName + 1;
      int32_t rc = store_.RegEnumKeyExA(handle, i, name.text(), &nameSize, nullptr, nullptr,
                                        nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) {
        FUZZ_CHECK(child == key.children.end(), "\"%.300s\" has %u subkeys, made %zu", path.c_str(),
                   i, key.children.size());
        return;
      }
      FUZZ_CHECK(rc == ERROR_SUCCESS && child != key.children.end(), "subkey %u of \"%.300s\": %d",
                 i, path.c_str(), rc);
      FUZZ_CHECK(std::string(name.text(), nameSize) == keys_[child->second].name,
                 "subkey %u of \"%.300s\" is \"%s\"", i, path.c_str(), name.text());
    }
  }

  // Empties the store for the next input, and checks that nothing of this one is left.
  // The sweep has shown that the store holds what the model does, so what the reset could leave
  // behind is below the roots that held something.
  void ResetAndCheck() {
    std::vector<int32_t> used;
    for (size_t root = 0; root < std::size(kRoots); ++root)
      if (!keys_[root].children.empty() || !keys_[root].values.empty())
        used.push_back(kRoots[root]);
    FUZZ_CHECK(store_.Reset() == ERROR_SUCCESS, "the store does not reset");
    for (int32_t handle : opened_)
      FUZZ_CHECK(store_.RegCloseKey(handle) == ERROR_INVALID_HANDLE,
                 "handle 0x%x is still open after a reset", handle);
    for (int32_t root : used) {
      char name[8];
      uint32_t size = sizeof name;
      int32_t rc = store_.RegEnumKeyExA(root, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
      FUZZ_CHECK(rc == ERROR_NO_MORE_ITEMS, "root 0x%x keeps a subkey after a reset: %d", root, rc);
      size = sizeof name;
      rc = store_.RegEnumValueA(root, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
      FUZZ_CHECK(rc == ERROR_NO_MORE_ITEMS, "root 0x%x keeps a value after a reset: %d", root, rc);
    }
  }

  FuzzInput& in_;
  const bool trace_ = std::getenv("FUZZ_TRACE") != nullptr;  // each call and its result
  SqliteRegistry& store_;
  std::vector<Key> keys_;           // the model; the roots first, in kRoots order
  std::map<int32_t, int> handles_;  // roots and open handles, to model keys
  std::vector<int32_t> opened_;
  std::vector<int32_t> closed_;
  int tracked_ = 0;  // handles this input was given
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  Session(in).Run();
  return 0;
}
