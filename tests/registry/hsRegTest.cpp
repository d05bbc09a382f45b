/*
 * Checks hsReg, the wrapper over the registry calls, against a SqliteRegistry held in memory. The
 * tests and the wrapper share one store, so keys and values can be planted or read back without
 * going through hsReg and then compared with its answers. Where a test has to see or change the
 * raw call, it derives a small class from ForwardingRegistry, overrides one function and gives it
 * to an hsReg of its own. Failures come back in three forms: a zero or empty result, the code of
 * the call, or an error number caught by ErrorOf, where 0 means no error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "linux/SqliteRegistry.h"
#include "platform/ForwardingRegistry.h"
#include "registry/hsReg.h"
#include "runtime/RuntimeError.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"

using namespace Registry;

namespace {

class HsRegTest : public ::testing::Test {
 protected:
  // A fresh key below HKLM, opened with full access through the store itself.
  int32_t NewKey(const std::string& path) {
    // Stays 0 if the call fails. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    int32_t handle = 0;
    EXPECT_EQ(store->RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, "", 0, KEY_ALL_ACCESS,
                                     nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    return handle;
  }
  // Writes exactly the bytes of data. A closing NUL is stored only when data carries it, which is
  // why strings are given as Bytes("abc", 4).
  void Put(int32_t handle, const char* name, uint32_t type, const std::string& data) {
    ASSERT_EQ(
        store->RegSetValueExA(handle, name, 0, type, reinterpret_cast<const uint8_t*>(data.data()),
                              static_cast<uint32_t>(data.size())),
        ERROR_SUCCESS);
  }
  // The type and bytes of a value as the store holds it.
  std::pair<uint32_t, std::string> Stored(int32_t handle, const char* name) {
    uint8_t data[512];
    // Goes in as the room in data and comes back as the size of the value, which then sets the
    // length of the returned text.
    uint32_t size = sizeof data;
    // A type that no test stores, so a call that leaves it unset fails the comparison.
    uint32_t type = 99;
    EXPECT_EQ(store->RegQueryValueExA(handle, name, nullptr, &type, data, &size), ERROR_SUCCESS);
    return {type, std::string(reinterpret_cast<char*>(data), size)};
  }

  // Must stay declared before reg, which is built from it. GoogleTest makes a new fixture for each
  // test, but the cases inside one test share this store and so use key or value names of their
  // own.
  std::shared_ptr<SqliteRegistry> store = std::make_shared<SqliteRegistry>(":memory:");
  hsReg reg{store};
};

TEST_F(HsRegTest, OpenAndCreateReturnTheHandleOrZero) {
  int32_t created = reg.CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Example\\Deep");
  EXPECT_NE(created, 0);
  // An empty path names the key behind the handle itself.
  int32_t again = reg.CreateKey(created, "");
  EXPECT_NE(again, 0);
  EXPECT_NE(again, created) << "a new handle on the same key";

  // Key names match whatever their case, and the listing shows direct subkeys by their own name,
  // not by path.
  int32_t opened = reg.OpenKey(HKEY_LOCAL_MACHINE, "software\\EXAMPLE");
  ASSERT_NE(opened, 0);
  EXPECT_EQ(reg.EnumKey(opened), std::vector<std::string>{"Deep"});

  EXPECT_EQ(reg.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing"), 0);
  EXPECT_EQ(reg.OpenKey(HKEY_LOCAL_MACHINE, "\\SOFTWARE"), 0);
  EXPECT_EQ(reg.OpenKey(0, "SOFTWARE"), 0);
  EXPECT_EQ(reg.CreateKey(0, "SOFTWARE"), 0);

  reg.CloseKey(opened);
  reg.CloseKey(0);  // passed on and ignored
  EXPECT_EQ(reg.OpenKey(opened, ""), 0) << "a closed handle opens nothing";
}

TEST_F(HsRegTest, OpenKeyAsksForFullAccessSoAReadOnlyStoreOpensNothing) {
  // What hsReg asks for: a store that refuses write access refuses every OpenKey.
  struct ReadOnly : ForwardingRegistry {
    using ForwardingRegistry::ForwardingRegistry;
    uint32_t asked = 0;
    int32_t RegOpenKeyExA(int32_t h, const char* s, uint32_t o, uint32_t a, int32_t* r) override {
      asked = a;
      // KEY_ALL_ACCESS includes KEY_SET_VALUE, so that request is refused here. A request for
      // reading only would reach the store and open the key.
      return (a & KEY_SET_VALUE) ? ERROR_ACCESS_DENIED
                                 : ForwardingRegistry::RegOpenKeyExA(h, s, o, a, r);
    }
  };
  // Made through the store directly, so the key exists and the 0 below comes from the refusal, not
  // from a missing key.
  NewKey("SOFTWARE\\Example");
  auto api = std::make_shared<ReadOnly>(store);
  EXPECT_EQ(hsReg(api).OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Example"), 0);
  EXPECT_EQ(api->asked, KEY_ALL_ACCESS);
}

TEST_F(HsRegTest, EnumKeyListsUpTo255SubkeysAndOverflowsAfterTheEntryAtIndex255) {
  // Indexes start at 0: 255 subkeys end at index 254 and pass, while the 256th has index 255 and
  // brings error 6, the overflow.
  struct Case {
    int count;
    int32_t error;
  } cases[] = {{0, 0}, {1, 0}, {255, 0}, {256, 6}};
  for (const Case& c : cases) {
    int32_t key = NewKey("Enum\\" + std::to_string(c.count));
    std::vector<std::string> expected;
    for (int i = 0; i < c.count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "Sub%03d", i);
      expected.push_back(name);
    }
    // Created last name first, so the list matches only if it comes back sorted by name and not in
    // creation order. The three-digit padding makes text order and number order agree.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
      reg.CloseKey(reg.CreateKey(key, *it));

    std::vector<std::string> names;
    EXPECT_EQ(ErrorOf([&] { names = reg.EnumKey(key); }), c.error) << c.count << " subkeys";
    if (c.error == 0) {
      EXPECT_EQ(names, expected) << c.count << " subkeys";
    }
  }
}

// Handle 0 does not end the loop as an empty key does: EnumKey goes on through index 255 and then
// overflows, instead of returning an empty list.
TEST_F(HsRegTest, EnumKeyOnHandleZeroStores256EntriesThenOverflows) {
  struct Counting : ForwardingRegistry {
    using ForwardingRegistry::ForwardingRegistry;
    std::vector<uint32_t> indexes;
    uint32_t classLength = 0;
    char classByte = 0;
    int32_t RegEnumKeyExA(int32_t h, uint32_t i, char* n, uint32_t* nl, uint32_t* r, char* c,
                          uint32_t* cl, void* t) override {
      // The arguments are noted before forwarding, because the call may write to the class buffer
      // and its length. The two class fields keep what the last call passed.
      indexes.push_back(i);
      classLength = *cl;
      classByte = c[0];
      return ForwardingRegistry::RegEnumKeyExA(h, i, n, nl, r, c, cl, t);
    }
  };
  auto api = std::make_shared<Counting>(store);
  EXPECT_EQ(ErrorOf([&] { hsReg(api).EnumKey(0); }), 6);
  ASSERT_EQ(api->indexes.size(), 256u);
  EXPECT_EQ(api->indexes.back(), 255u);
  EXPECT_EQ(api->classLength, 1u);
  EXPECT_EQ(api->classByte, '1');
}

// A read that fails gives the empty text, never the buffer it did not fill.
TEST_F(HsRegTest, QueryValueCutsTheReportedSizeLessOne) {
  // The text is the reported size less one byte, whatever the type: 4 bytes of "abc" with its NUL
  // give "abc", 3 bytes without it give "ab", and a dword loses its last byte, 04. Size 0 would
  // leave a length of -1 and gives error 5. The largest value that still reads is 255 bytes,
  // giving 254 characters.
  struct Case {
    const char* what;
    uint32_t type;
    std::string data;  // "missing" stores nothing
    std::string expected;
    int32_t error;
  } cases[] = {
      {"string", REG_SZ, Bytes("abc", 4), "abc", 0},
      {"empty string", REG_SZ, Bytes("", 1), "", 0},
      {"no data", REG_BINARY, "", "", 5},
      {"string without its NUL", REG_SZ, "abc", "ab", 0},
      {"dword", REG_DWORD, Bytes("\x01\x02\x03\x04", 4), "\x01\x02\x03", 0},
      {"254 bytes and NUL", REG_SZ, std::string(254, 'x') + '\0', std::string(254, 'x'), 0},
      // 256 bytes do not fit: the store writes nothing and answers ERROR_MORE_DATA.
      {"255 bytes and NUL", REG_SZ, std::string(255, 'x') + '\0', "", 0},
      {"missing", REG_SZ, "missing", "", 0},
  };
  int32_t key = NewKey("Query");
  for (const Case& c : cases) {
    // The case's label doubles as the value name, so one key serves all cases, and "missing" is
    // looked up without having been stored.
    if (c.data != "missing") Put(key, c.what, c.type, c.data);
    std::string text;
    EXPECT_EQ(ErrorOf([&] { text = reg.QueryValue(key, c.what); }), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(text, c.expected) << c.what;
    }
  }
  EXPECT_EQ(reg.QueryValue(0, "anything"), "") << "handle 0";
}

TEST_F(HsRegTest, QueryValueLongReadsFourBytesAndNeverOffersMore) {
  struct Watching : ForwardingRegistry {
    using ForwardingRegistry::ForwardingRegistry;
    std::vector<uint32_t> offered;
    int32_t RegQueryValueExA(int32_t h, const char* n, uint32_t* r, uint32_t* t, uint8_t* d,
                             uint32_t* s) override {
      // The size argument is the room offered on the way in and the value's size on the way out,
      // so it must be noted before the call is forwarded.
      offered.push_back(*s);
      return ForwardingRegistry::RegQueryValueExA(h, n, r, t, d, s);
    }
  };
  // The bytes are read lowest first, so 78 56 34 12 is 0x12345678. Two bytes fill only the low
  // half and the rest is zero: 01 02 gives 0x0201. Data longer than four bytes gives 0, not its
  // first four bytes.
  struct Case {
    const char* what;
    std::string data;
    int32_t expected;
  } cases[] = {
      {"dword", Bytes("\x78\x56\x34\x12", 4), 0x12345678},
      {"negative", Bytes("\xff\xff\xff\xff", 4), -1},
      {"two bytes", Bytes("\x01\x02", 2), 0x0201},
      {"qword", Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0},
      {"long string", "a much longer string than four bytes", 0},
      {"no data", "", 0},
  };
  int32_t key = NewKey("Long");
  for (const Case& c : cases) {
    Put(key, c.what, REG_BINARY, c.data);
    // A new watcher for each case, so that offered holds the sizes of this case alone.
    auto api = std::make_shared<Watching>(store);
    EXPECT_EQ(hsReg(api).QueryValueLong(key, c.what), c.expected) << c.what;
    // Looks at each call made, so a second try with a larger size would fail as well.
    for (uint32_t size : api->offered) EXPECT_LE(size, 4u) << c.what;
  }
  EXPECT_EQ(reg.QueryValueLong(key, "missing"), 0);
  EXPECT_EQ(reg.QueryValueLong(0, "dword"), 0);
}

TEST_F(HsRegTest, SetValueAndSetValueLongStoreTheExactBytes) {
  int32_t key = NewKey("Set");
  EXPECT_EQ(reg.SetValue(key, "abc", "Text"), 0);
  // SetValue stores the closing NUL too: 4 bytes for "abc", and 1 byte, not 0, for the empty text.
  EXPECT_EQ(Stored(key, "Text"), std::make_pair(REG_SZ, Bytes("abc", 4)));
  EXPECT_EQ(reg.SetValue(key, "", "Empty"), 0);
  EXPECT_EQ(Stored(key, "Empty"), std::make_pair(REG_SZ, Bytes("", 1)));
  EXPECT_EQ(reg.SetValueLong(key, 0, "ShowIcon"), 0);
  EXPECT_EQ(Stored(key, "ShowIcon"), std::make_pair(REG_DWORD, Bytes("\0\0\0\0", 4)));
  // Writes over the 0 stored above. In four bytes, lowest first, -2 is fe ff ff ff, and it reads
  // back with its sign under a name in other case.
  EXPECT_EQ(reg.SetValueLong(key, -2, "ShowIcon"), 0);
  EXPECT_EQ(Stored(key, "ShowIcon"), std::make_pair(REG_DWORD, Bytes("\xfe\xff\xff\xff", 4)));
  EXPECT_EQ(reg.QueryValueLong(key, "showicon"), -2);

  EXPECT_EQ(reg.SetValue(0, "abc", "Text"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(reg.SetValueLong(0, 1, "ShowIcon"), ERROR_INVALID_HANDLE);
}

TEST_F(HsRegTest, DeleteKeyAndDeleteValueReturnTheCallsCode) {
  // Creates the levels in between as well; the handle is on Child, the deepest one.
  int32_t key = NewKey("Delete\\Parent\\Child");
  int32_t parent = reg.OpenKey(HKEY_LOCAL_MACHINE, "Delete");
  Put(key, "Value", REG_SZ, Bytes("x", 2));
  EXPECT_EQ(reg.DeleteValue(key, "VALUE"), ERROR_SUCCESS);
  // The name in capitals has already removed the value, so nothing is left to delete.
  EXPECT_EQ(reg.DeleteValue(key, "Value"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.DeleteKey(parent, "Parent"), ERROR_ACCESS_DENIED) << "it has a subkey";
  // The order matters: Parent is refused while Child exists, and can go only after Child has been
  // deleted.
  EXPECT_EQ(reg.DeleteKey(parent, "Parent\\Child"), ERROR_SUCCESS);
  EXPECT_EQ(reg.DeleteKey(parent, "Parent\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.DeleteKey(parent, "Parent"), ERROR_SUCCESS);
  EXPECT_EQ(reg.DeleteKey(0, "Parent"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(reg.DeleteValue(0, "Value"), ERROR_INVALID_HANDLE);
}

TEST_F(HsRegTest, EnumValueGivesNamesAndContentsUpToPosition252) {
  struct Value {
    const char* name;
    uint32_t type;
    std::string data;
  };
  // Contents lose their last byte as in QueryValue, but sizes 0 and 1 both give a single NUL byte
  // instead of an empty text. 254 bytes give 253 characters, the last at position 252; 255 bytes
  // give error 9. One such value spoils the whole call: "S" is readable, yet it is not delivered
  // either.
  struct Case {
    const char* what;
    std::vector<Value> values;
    std::vector<std::pair<std::string, std::string>> expected;
    int32_t error;
  } cases[] = {
      {"none", {}, {}, 0},
      {"string", {{"Name", REG_SZ, Bytes("abc", 4)}}, {{"Name", "abc"}}, 0},
      {"empty string", {{"E", REG_SZ, Bytes("", 1)}}, {{"E", Bytes("", 1)}}, 0},
      {"no data", {{"Z", REG_BINARY, ""}}, {{"Z", Bytes("", 1)}}, 0},
      {"dword loses its last byte",
       {{"D", REG_DWORD, "\x01\x02\x03\x04"}},
       {{"D", "\x01\x02\x03"}},
       0},
      {"creation order",
       {{"b", REG_SZ, Bytes("2", 2)}, {"A", REG_SZ, Bytes("1", 2)}, {"c", REG_SZ, Bytes("3", 2)}},
       {{"b", "2"}, {"A", "1"}, {"c", "3"}},
       0},
      {"254 bytes", {{"L", REG_BINARY, std::string(254, 'y')}}, {{"L", std::string(253, 'y')}}, 0},
      {"255 bytes",
       {{"S", REG_SZ, Bytes("ok", 3)}, {"L", REG_BINARY, std::string(255, 'y')}},
       {},
       9},
      {"does not fit", {{"L", REG_BINARY, std::string(300, 'y')}}, {}, 9},
  };
  for (const Case& c : cases) {
    int32_t key = NewKey(std::string("EnumValue\\") + c.what);
    for (const Value& v : c.values) Put(key, v.name, v.type, v.data);
    // A marker entry tells the outcomes apart: success replaces the list, even with an empty one
    // for "none", and an error must leave the marker in place.
    std::vector<hsRetVal> values(1);
    values[0].ValueName("before");
    EXPECT_EQ(ErrorOf([&] { reg.EnumValue(key, values); }), c.error) << c.what;
    if (c.error != 0) {
      ASSERT_EQ(values.size(), 1u) << c.what << ": left as it was";
      EXPECT_EQ(values[0].ValueName(), "before") << c.what;
      continue;
    }
    std::vector<std::pair<std::string, std::string>> got;
    for (const hsRetVal& v : values) got.emplace_back(v.ValueName(), v.ValueContent());
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// Unlike EnumKey, which overflows with error 6 on handle 0, EnumValue gives error 9 here, and the
// caller's two entries stay.
TEST_F(HsRegTest, EnumValueOnHandleZeroIsOutOfRangeAndLeavesValues) {
  std::vector<hsRetVal> values(2);
  EXPECT_EQ(ErrorOf([&] { reg.EnumValue(0, values); }), 9);
  EXPECT_EQ(values.size(), 2u);
}

TEST_F(HsRegTest, EnumValueOverflowsPast32767Entries) {
  // Answers each index with success, the name "v" and one zero byte, so the enumeration can never
  // run out of values and only the counter can end it.
  struct Endless : ForwardingRegistry {
    using ForwardingRegistry::ForwardingRegistry;
    uint32_t last = 0;
    int32_t RegEnumValueA(int32_t, uint32_t i, char* n, uint32_t* nl, uint32_t*, uint32_t*,
                          uint8_t* d, uint32_t* s) override {
      last = i;
      n[0] = 'v';
      *nl = 1;
      d[0] = 0;
      *s = 1;
      return ERROR_SUCCESS;
    }
  };
  auto api = std::make_shared<Endless>(store);
  std::vector<hsRetVal> values;
  EXPECT_EQ(ErrorOf([&] { hsReg(api).EnumValue(HKEY_LOCAL_MACHINE, values); }), 6);
  // 32767 is the largest signed 16-bit number. That index is still asked for, and the error comes
  // before a call for 32768.
  EXPECT_EQ(api->last, 32767u);
  // The entries gathered up to the error are not handed to the caller.
  EXPECT_TRUE(values.empty());
}

}  // namespace
