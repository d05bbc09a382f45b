// The registry functions of the SQLite store, each with its result code and the exact bytes and
// sizes of its out-parameters. Buffers start filled with a canary byte, so that any write past
// the reported length shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "linux/SqliteRegistry.h"
#include "support/Bytes.h"

using namespace Registry;

namespace {

constexpr char kCanary = '\xCC';
constexpr uint32_t kUntouched = 0x7777;
constexpr int32_t kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                              HKEY_CURRENT_CONFIG};

std::string Canaries(size_t n) {
  return std::string(n, kCanary);
}

// `written` at the start of a buffer of `total` bytes, canaries after it.
std::string Buffer(const std::string& written, size_t total) {
  return written + Canaries(total - written.size());
}

class StoreTest : public ::testing::Test {
 protected:
  int32_t Create(const char* path, int32_t parent = HKEY_LOCAL_MACHINE,
                 uint32_t access = KEY_ALL_ACCESS, const char* keyClass = "") {
    int32_t handle = 0;
    EXPECT_EQ(
        store.RegCreateKeyExA(parent, path, 0, keyClass, 0, access, nullptr, &handle, nullptr),
        ERROR_SUCCESS)
        << path;
    return handle;
  }
  int32_t Open(const char* path, int32_t parent = HKEY_LOCAL_MACHINE,
               uint32_t access = KEY_ALL_ACCESS) {
    int32_t handle = 0;
    EXPECT_EQ(store.RegOpenKeyExA(parent, path, 0, access, &handle), ERROR_SUCCESS) << path;
    return handle;
  }
  void Put(int32_t key, const char* name, uint32_t type, const std::string& data) {
    ASSERT_EQ(
        store.RegSetValueExA(key, name, 0, type, reinterpret_cast<const uint8_t*>(data.data()),
                             static_cast<uint32_t>(data.size())),
        ERROR_SUCCESS)
        << name;
  }
  std::vector<std::string> Subkeys(int32_t key) {
    std::vector<std::string> names;
    for (uint32_t i = 0;; ++i) {
      char name[300];
      uint32_t length = sizeof name;
      int32_t rc = store.RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc != ERROR_SUCCESS) {
        EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
        return names;
      }
      names.emplace_back(name, length);
    }
  }
  // Name, type and data of every value, in enumeration order.
  std::vector<std::string> Values(int32_t key) {
    std::vector<std::string> values;
    for (uint32_t i = 0;; ++i) {
      char name[300];
      uint8_t data[300];
      uint32_t length = sizeof name, size = sizeof data, type = 0;
      int32_t rc = store.RegEnumValueA(key, i, name, &length, nullptr, &type, data, &size);
      if (rc != ERROR_SUCCESS) {
        EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
        return values;
      }
      values.push_back(std::string(name, length) + "=" + std::to_string(type) + ":" +
                       std::string(reinterpret_cast<char*>(data), size));
    }
  }

  SqliteRegistry store{":memory:"};
};

TEST_F(StoreTest, BadHandlesGive6AndLeaveEveryOutputAsItWas) {
  int32_t closed = Create("Closed");
  ASSERT_EQ(store.RegCloseKey(closed), ERROR_SUCCESS);
  const int32_t handles[] = {
      0, closed, 0x1234, static_cast<int32_t>(0x80000004u), static_cast<int32_t>(0x80000007u), -1};
  for (int32_t h : handles) {
    SCOPED_TRACE(testing::Message() << "handle " << h);
    int32_t out = kUntouched;
    uint32_t disposition = kUntouched, length = 8, classLength = 1, type = kUntouched, size = 8;
    char name[8], keyClass[1] = {'1'};
    uint8_t data[8];
    std::memset(name, kCanary, sizeof name);
    std::memset(data, kCanary, sizeof data);
    EXPECT_EQ(store.RegOpenKeyExA(h, "X", 0, KEY_ALL_ACCESS, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.RegCreateKeyExA(h, "X", 0, "", 0, KEY_ALL_ACCESS, nullptr, &out, &disposition),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.RegEnumKeyExA(h, 0, name, &length, nullptr, keyClass, &classLength, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.RegQueryValueExA(h, "X", nullptr, &type, data, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.RegEnumValueA(h, 0, name, &length, nullptr, &type, data, &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.RegSetValueExA(h, "X", 0, REG_SZ, data, 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.RegDeleteValueA(h, "X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.RegDeleteKeyA(h, "X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(store.RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(out, static_cast<int32_t>(kUntouched));
    EXPECT_EQ(disposition, kUntouched);
    EXPECT_EQ(type, kUntouched);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(classLength, 1u);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(name, 8), Canaries(8));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 8), Canaries(8));
    EXPECT_EQ(keyClass[0], '1');
  }
}

TEST_F(StoreTest, RootsAreSeparateTreesAndStayOpen) {
  for (int32_t root : kRoots) {
    int32_t key = Create("Shared", root);
    Put(key, "Root", REG_DWORD, std::string(reinterpret_cast<const char*>(&root), 4));
    EXPECT_EQ(store.RegCloseKey(root), ERROR_SUCCESS) << "a root closes, and stays usable";
  }
  for (int32_t root : kRoots) {
    int32_t key = Open("Shared", root);
    EXPECT_EQ(Values(key), std::vector<std::string>{
                               "Root=4:" + std::string(reinterpret_cast<const char*>(&root), 4)});
  }
}

TEST_F(StoreTest, AResetStoreIsAsFresh) {
  std::vector<int32_t> handles;
  for (int32_t root : kRoots) {
    handles.push_back(Create("Old\\Deeper", root));
    Put(handles.back(), "Value", REG_SZ, Bytes("old", 4));
    Put(root, "OnTheRoot", REG_DWORD, Bytes("\1\0\0\0", 4));
  }
  SqliteRegistry fresh(":memory:");
  int32_t freshFirst = 0;
  ASSERT_EQ(fresh.RegCreateKeyExA(HKEY_USERS, "New", 0, "", 0, KEY_ALL_ACCESS, nullptr, &freshFirst,
                                  nullptr),
            ERROR_SUCCESS);

  ASSERT_EQ(store.Reset(), ERROR_SUCCESS);
  for (int32_t handle : handles)
    EXPECT_EQ(store.RegCloseKey(handle), ERROR_INVALID_HANDLE) << "handle " << handle;
  for (int32_t root : kRoots) {
    EXPECT_EQ(Subkeys(root), std::vector<std::string>{}) << "root " << root;
    EXPECT_EQ(Values(root), std::vector<std::string>{}) << "root " << root;
  }
  EXPECT_EQ(Create("New", HKEY_USERS), freshFirst) << "handles count from the start again";
  EXPECT_EQ(Subkeys(HKEY_USERS), std::vector<std::string>{"New"});
}

TEST_F(StoreTest, EveryOpenGivesItsOwnHandle) {
  int32_t created = Create("Key");
  int32_t first = Open("Key");
  int32_t second = Open("Key");
  EXPECT_NE(first, second);
  EXPECT_NE(first, created);
  ASSERT_EQ(store.RegCloseKey(first), ERROR_SUCCESS);
  EXPECT_EQ(store.RegCloseKey(first), ERROR_INVALID_HANDLE);
  Put(second, "StillOpen", REG_SZ, Bytes("", 1));
  EXPECT_EQ(Values(created), std::vector<std::string>{Bytes("StillOpen=1:", 13)});
}

TEST_F(StoreTest, ADeletedKeysHandlesGive1018) {
  int32_t parent = Create("Parent");
  int32_t doomed = Create("Parent\\Doomed");
  Put(doomed, "V", REG_SZ, Bytes("x", 2));
  ASSERT_EQ(store.RegDeleteKeyA(parent, "Doomed"), ERROR_SUCCESS);
  // A new key of the same name is another key: the old handle stays dead.
  Create("Parent\\Doomed");

  int32_t out = kUntouched;
  char name[16];
  uint8_t data[16];
  uint32_t length = sizeof name, size = sizeof data, type = 0;
  EXPECT_EQ(store.RegOpenKeyExA(doomed, "", 0, KEY_READ, &out), ERROR_KEY_DELETED);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(store.RegCreateKeyExA(doomed, "Sub", 0, "", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(store.RegEnumKeyExA(doomed, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(store.RegQueryValueExA(doomed, "V", nullptr, &type, data, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(store.RegEnumValueA(doomed, 0, name, &length, nullptr, &type, data, &size),
            ERROR_KEY_DELETED);
  EXPECT_EQ(store.RegSetValueExA(doomed, "V", 0, REG_SZ, data, 1), ERROR_KEY_DELETED);
  EXPECT_EQ(store.RegDeleteValueA(doomed, "V"), ERROR_KEY_DELETED);
  EXPECT_EQ(store.RegDeleteKeyA(doomed, "Sub"), ERROR_KEY_DELETED);
  EXPECT_EQ(store.RegCloseKey(doomed), ERROR_SUCCESS);
}

TEST_F(StoreTest, NamesMatchWithoutCaseAndKeepTheirFirstCase) {
  int32_t key = Create("SoftWare\\MixedCase");
  int32_t again = 0;
  uint32_t disposition = 0;
  ASSERT_EQ(store.RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\mixedcase", 0, "", 0,
                                  KEY_ALL_ACCESS, nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(Subkeys(Open("software")), std::vector<std::string>{"MixedCase"});
  EXPECT_EQ(Subkeys(HKEY_LOCAL_MACHINE), std::vector<std::string>{"SoftWare"});

  Put(key, "ShowIcon", REG_DWORD, Bytes("\1\0\0\0", 4));
  Put(key, "Other", REG_SZ, Bytes("o", 2));
  Put(again, "SHOWICON", REG_DWORD, Bytes("\0\0\0\0", 4));
  EXPECT_EQ(Values(key),
            (std::vector<std::string>{Bytes("ShowIcon=4:\0\0\0\0", 15), Bytes("Other=1:o", 10)}))
      << "overwritten in place, first name kept";
}

// Every byte but the NUL, in names long enough to be folded in pieces: only ASCII letters meet
// their other case.
TEST_F(StoreTest, NamesFoldOnlyAsciiLetters) {
  int32_t key = Create("Bytes");
  for (int c = 1; c < 256; ++c)
    Put(key, std::string(11, static_cast<char>(c)).c_str(), REG_BINARY,
        std::string(1, static_cast<char>(c)));
  EXPECT_EQ(Values(key).size(), 255u - 26u);
  for (int c = 1; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const int upper = c >= 'a' && c <= 'z' ? c - 32 : c;
    const std::string name(11, static_cast<char>(upper));
    uint8_t data[4] = {};
    uint32_t size = sizeof data;
    ASSERT_EQ(store.RegQueryValueExA(key, name.c_str(), nullptr, nullptr, data, &size),
              ERROR_SUCCESS)
        << "byte " << c;
    // A letter's value holds what its lower case wrote last.
    EXPECT_EQ(data[0], letter ? upper + 32 : c) << "byte " << c;
  }
}

TEST_F(StoreTest, SubkeyPaths) {
  int32_t key = Create("A\\B");
  Put(key, "Here", REG_SZ, Bytes("", 1));
  struct Case {
    const char* path;
    int32_t open;    // RegOpenKeyExA from HKLM\A
    int32_t create;  // RegCreateKeyExA from HKLM\A
  } cases[] = {
      {"B", ERROR_SUCCESS, ERROR_SUCCESS},
      {"b\\", ERROR_SUCCESS, ERROR_SUCCESS},
      {"\\B", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {"B\\\\C", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {"Missing", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
      {"B\\Missing\\Deeper", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
  };
  int32_t a = Open("A");
  for (const Case& c : cases) {
    int32_t out = kUntouched;
    EXPECT_EQ(store.RegOpenKeyExA(a, c.path, 0, KEY_ALL_ACCESS, &out), c.open) << c.path;
    if (c.open != ERROR_SUCCESS) {
      EXPECT_EQ(out, 0) << c.path;
    }
    out = kUntouched;
    EXPECT_EQ(store.RegCreateKeyExA(a, c.path, 0, "", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
              c.create)
        << c.path;
    if (c.create != ERROR_SUCCESS) {
      EXPECT_EQ(out, 0) << c.path;
    }
  }
  EXPECT_EQ(Subkeys(Open("A\\B\\Missing")), std::vector<std::string>{"Deeper"});

  // An empty or absent subkey opens the key itself.
  for (const char* self : {"", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(Values(Open(self, key)), std::vector<std::string>{Bytes("Here=1:", 8)});
    EXPECT_EQ(Values(Create(self, key)), std::vector<std::string>{Bytes("Here=1:", 8)});
  }

  std::string longest(255, 'n');
  Create(longest.c_str());
  int32_t out = kUntouched;
  EXPECT_EQ(store.RegCreateKeyExA(HKEY_LOCAL_MACHINE, (longest + "n").c_str(), 0, "", 0,
                                  KEY_ALL_ACCESS, nullptr, &out, nullptr),
            ERROR_INVALID_PARAMETER)
      << "a key name has at most 255 bytes";
}

TEST_F(StoreTest, CreateReportsWhetherTheKeyIsNew) {
  int32_t out = 0;
  uint32_t disposition = 0;
  ASSERT_EQ(store.RegCreateKeyExA(HKEY_LOCAL_MACHINE, "New\\Key", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                                  &out, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(store.RegCreateKeyExA(HKEY_LOCAL_MACHINE, "New\\Key", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                                  &out, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST_F(StoreTest, EnumKeyOrdersByNameWithoutCase) {
  int32_t key = Create("Order");
  for (const char* name : {"beta", "a_b", "Alpha", "gamma", "AAB", "alpha2"}) Create(name, key);
  // Upper-cased comparison, as Windows sorts: '_' comes after the letters.
  EXPECT_EQ(Subkeys(key),
            (std::vector<std::string>{"AAB", "Alpha", "alpha2", "a_b", "beta", "gamma"}));
}

TEST_F(StoreTest, EnumKeyNameAndClassBuffers) {
  int32_t key = Create("Enum");
  Create("abc", key);
  Create("withclass", key, KEY_ALL_ACCESS, "Cls");
  struct Case {
    const char* what;
    uint32_t index, nameLength, classLength;
    bool classBuffer;
    int32_t rc;
    std::string name;  // the buffer's bytes after the call
    uint32_t nameLengthAfter, classLengthAfter;
    std::string keyClass;
  } cases[] = {
      {"fits", 0, 8, 1, true, ERROR_SUCCESS, Buffer(Bytes("abc", 4), 8), 3, 0, Bytes("", 1)},
      {"just fits", 0, 4, 1, true, ERROR_SUCCESS, Bytes("abc", 4), 3, 0, Bytes("", 1)},
      {"name too small", 0, 3, 1, true, ERROR_MORE_DATA, Canaries(3), 3, 1, "1"},
      {"no class buffer", 0, 8, 1, false, ERROR_SUCCESS, Buffer(Bytes("abc", 4), 8), 3, 0, "1"},
      {"class too small", 1, 12, 1, true, ERROR_MORE_DATA, Canaries(12), 12, 1, "1"},
      {"class fits", 1, 12, 4, true, ERROR_SUCCESS, Buffer(Bytes("withclass", 10), 12), 9, 3,
       Bytes("Cls", 4)},
      {"past the end", 2, 8, 1, true, ERROR_NO_MORE_ITEMS, Canaries(8), 8, 1, "1"},
  };
  for (const Case& c : cases) {
    std::string name = Canaries(c.nameLength);
    std::string keyClass = "1" + Canaries(c.classLength - 1);
    uint32_t nameLength = c.nameLength, classLength = c.classLength;
    EXPECT_EQ(store.RegEnumKeyExA(key, c.index, name.data(), &nameLength, nullptr,
                                  c.classBuffer ? keyClass.data() : nullptr, &classLength, nullptr),
              c.rc)
        << c.what;
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_EQ(nameLength, c.nameLengthAfter) << c.what;
    EXPECT_EQ(classLength, c.classLengthAfter) << c.what;
    EXPECT_EQ(keyClass, c.keyClass) << c.what;
  }
}

TEST_F(StoreTest, EnumKeyReportsTheLastWriteTime) {
  int32_t key = Create("Timed");
  Create("Sub", key);
  char name[8];
  uint32_t length = sizeof name;
  FileTime time{0, 0};
  ASSERT_EQ(store.RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, &time),
            ERROR_SUCCESS);
  int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  EXPECT_GT(ticks, 132223104000000000LL) << "after 2020 in 100 ns units since 1601";
}

TEST_F(StoreTest, QueryValueSizesAndBuffers) {
  int32_t key = Create("Query");
  Put(key, "abc", REG_SZ, Bytes("abc", 4));
  Put(key, "empty", REG_SZ, Bytes("", 1));
  Put(key, "nodata", REG_BINARY, "");
  Put(key, "bare", REG_SZ, "abc");
  Put(key, nullptr, REG_SZ, Bytes("default", 8));
  struct Case {
    const char* name;
    uint32_t offered;  // buffer size
    int32_t rc;
    std::string buffer;  // its bytes after the call
    uint32_t size;
    uint32_t type;
  } cases[] = {
      {"abc", 8, ERROR_SUCCESS, Buffer(Bytes("abc", 4), 8), 4, REG_SZ},
      {"ABC", 4, ERROR_SUCCESS, Bytes("abc", 4), 4, REG_SZ},
      {"abc", 3, ERROR_MORE_DATA, Canaries(3), 4, REG_SZ},
      {"abc", 0, ERROR_MORE_DATA, "", 4, REG_SZ},
      {"empty", 8, ERROR_SUCCESS, Buffer(Bytes("", 1), 8), 1, REG_SZ},
      {"nodata", 8, ERROR_SUCCESS, Canaries(8), 0, REG_BINARY},
      {"nodata", 0, ERROR_SUCCESS, "", 0, REG_BINARY},
      {"bare", 8, ERROR_SUCCESS, Buffer("abc", 8), 3, REG_SZ},
      {"", 8, ERROR_SUCCESS, Bytes("default", 8), 8, REG_SZ},
      {"missing", 8, ERROR_FILE_NOT_FOUND, Canaries(8), 8, kUntouched},
  };
  for (const Case& c : cases) {
    std::string buffer = Canaries(c.offered);
    uint32_t size = c.offered, type = kUntouched;
    EXPECT_EQ(store.RegQueryValueExA(key, c.name, nullptr, &type,
                                     reinterpret_cast<uint8_t*>(buffer.data()), &size),
              c.rc)
        << c.name << " into " << c.offered;
    EXPECT_EQ(buffer, c.buffer) << c.name << " into " << c.offered;
    EXPECT_EQ(size, c.size) << c.name << " into " << c.offered;
    EXPECT_EQ(type, c.type) << c.name << " into " << c.offered;
  }
}

TEST_F(StoreTest, QueryValueWithoutABuffer) {
  int32_t key = Create("Query");
  Put(key, "abc", REG_SZ, Bytes("abc", 4));
  uint32_t size = kUntouched, type = kUntouched;
  EXPECT_EQ(store.RegQueryValueExA(key, "abc", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(store.RegQueryValueExA(key, "abc", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  uint8_t data[8];
  EXPECT_EQ(store.RegQueryValueExA(key, "abc", nullptr, nullptr, data, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(StoreTest, SetValueStoresExactlyTheBytesAndTypeGiven) {
  int32_t key = Create("Set");
  struct Case {
    const char* name;
    uint32_t type;
    std::string data;
  } cases[] = {
      {"sz", REG_SZ, Bytes("abc", 4)},
      {"sz without NUL", REG_SZ, "abc"},
      {"binary with NULs", REG_BINARY, Bytes("\0\1\0\2\0", 5)},
      {"qword", 11, Bytes("\1\2\3\4\5\6\7\x08", 8)},
      {"odd type", 0x12345678, "?"},
      {"large", REG_BINARY, std::string(70000, 'z')},
      {"utf-8 \xc3\xa4", REG_SZ, Bytes("\xc3\xa4\xff", 4)},
  };
  for (const Case& c : cases) {
    Put(key, c.name, c.type, c.data);
    std::string buffer(c.data.size() + 4, kCanary);
    uint32_t size = static_cast<uint32_t>(buffer.size()), type = 0;
    EXPECT_EQ(store.RegQueryValueExA(key, c.name, nullptr, &type,
                                     reinterpret_cast<uint8_t*>(buffer.data()), &size),
              ERROR_SUCCESS)
        << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(buffer, Buffer(c.data, c.data.size() + 4)) << c.name;
  }
  EXPECT_EQ(store.RegSetValueExA(key, "x", 0, REG_SZ, nullptr, 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(store.RegSetValueExA(key, "x", 1, REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
}

TEST_F(StoreTest, EnumValueKeepsCreationOrder) {
  int32_t key = Create("Order");
  Put(key, "z", REG_SZ, Bytes("1", 2));
  Put(key, "a", REG_SZ, Bytes("2", 2));
  Put(key, "M", REG_SZ, Bytes("3", 2));
  Put(key, "Z", REG_SZ, Bytes("4", 2));  // overwrites z in its place
  ASSERT_EQ(store.RegDeleteValueA(key, "a"), ERROR_SUCCESS);
  Put(key, "a", REG_SZ, Bytes("5", 2));  // a new value goes last
  EXPECT_EQ(Values(key),
            (std::vector<std::string>{Bytes("z=1:4", 6), Bytes("M=1:3", 6), Bytes("a=1:5", 6)}));
}

TEST_F(StoreTest, EnumValueBuffers) {
  int32_t key = Create("Enum");
  Put(key, "Name", REG_SZ, Bytes("abc", 4));
  struct Case {
    const char* what;
    uint32_t index, nameLength, dataSize;
    int32_t rc;
    std::string name, data;
    uint32_t nameLengthAfter, dataSizeAfter, type;
  } cases[] = {
      {"fits", 0, 8, 8, ERROR_SUCCESS, Buffer(Bytes("Name", 5), 8), Buffer(Bytes("abc", 4), 8), 4,
       4, REG_SZ},
      {"just fits", 0, 5, 4, ERROR_SUCCESS, Bytes("Name", 5), Bytes("abc", 4), 4, 4, REG_SZ},
      {"name too small", 0, 4, 8, ERROR_MORE_DATA, Canaries(4), Canaries(8), 4, 4, REG_SZ},
      {"data too small", 0, 8, 3, ERROR_MORE_DATA, Canaries(8), Canaries(3), 8, 4, REG_SZ},
      {"past the end", 1, 8, 8, ERROR_NO_MORE_ITEMS, Canaries(8), Canaries(8), 8, 8, kUntouched},
  };
  for (const Case& c : cases) {
    std::string name = Canaries(c.nameLength), data = Canaries(c.dataSize);
    uint32_t nameLength = c.nameLength, size = c.dataSize, type = kUntouched;
    EXPECT_EQ(store.RegEnumValueA(key, c.index, name.data(), &nameLength, nullptr, &type,
                                  reinterpret_cast<uint8_t*>(data.data()), &size),
              c.rc)
        << c.what;
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_EQ(data, c.data) << c.what;
    EXPECT_EQ(nameLength, c.nameLengthAfter) << c.what;
    EXPECT_EQ(size, c.dataSizeAfter) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
  }
}

TEST_F(StoreTest, DeleteKeyAndValue) {
  int32_t parent = Create("Parent");
  int32_t child = Create("Child\\Grandchild", parent);
  Put(child, "V", REG_SZ, Bytes("x", 2));
  EXPECT_EQ(store.RegDeleteKeyA(parent, "Child"), ERROR_ACCESS_DENIED) << "it has a subkey";
  EXPECT_EQ(store.RegDeleteKeyA(parent, "Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.RegDeleteKeyA(parent, "\\Child"), ERROR_BAD_PATHNAME);
  EXPECT_EQ(store.RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED) << "a root";
  EXPECT_EQ(store.RegDeleteKeyA(Open("", HKEY_CURRENT_CONFIG), ""), ERROR_ACCESS_DENIED)
      << "a root, through a handle opened onto it";
  EXPECT_EQ(store.RegDeleteKeyA(parent, "CHILD\\grandchild"), ERROR_SUCCESS);
  EXPECT_TRUE(Values(Create("Child\\Grandchild", parent)).empty()) << "its values went with it";
  EXPECT_EQ(store.RegDeleteKeyA(Open("Child\\Grandchild", parent), ""), ERROR_SUCCESS)
      << "an empty subkey deletes the handle's own key";
  EXPECT_EQ(Subkeys(Open("Child", parent)), std::vector<std::string>{});

  EXPECT_EQ(store.RegDeleteValueA(parent, "Missing"), ERROR_FILE_NOT_FOUND);
  Put(parent, "V", REG_SZ, Bytes("x", 2));
  EXPECT_EQ(store.RegDeleteValueA(parent, "v"), ERROR_SUCCESS);
  EXPECT_EQ(store.RegDeleteValueA(parent, "V"), ERROR_FILE_NOT_FOUND);
}

TEST_F(StoreTest, HandlesAllowWhatTheyWereOpenedFor) {
  Create("Rights");
  int32_t reader = Open("Rights", HKEY_LOCAL_MACHINE, KEY_READ);
  int32_t writer = Open("Rights", HKEY_LOCAL_MACHINE, KEY_SET_VALUE);
  uint8_t data[4] = {1, 0, 0, 0};
  uint32_t size = sizeof data;
  char name[8];
  uint32_t length = sizeof name;
  int32_t out = 0;
  EXPECT_EQ(store.RegSetValueExA(reader, "V", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(store.RegSetValueExA(writer, "V", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
  EXPECT_EQ(store.RegDeleteValueA(reader, "V"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(store.RegQueryValueExA(writer, "V", nullptr, nullptr, data, &size),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(store.RegQueryValueExA(reader, "V", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(store.RegEnumKeyExA(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(store.RegCreateKeyExA(reader, "Sub", 0, "", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
            ERROR_ACCESS_DENIED)
      << "creating a subkey needs that right on the parent";
  EXPECT_EQ(out, 0);
}

}  // namespace
