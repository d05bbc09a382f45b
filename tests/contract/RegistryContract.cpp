// The registry functions as Windows defines them, each with its result code and the exact bytes
// and sizes of its out-parameters, run against every implementation the platforms have. Where
// an implementation differs from Windows (RegistryDifferences), a case says what it gives
// instead. Buffers start filled with a canary byte, so that any write past the reported length
// shows.
#include "support/RegistryContract.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "registry/hsReg.h"
#include "support/Bytes.h"

using namespace Registry;

namespace {

constexpr char kCanary = '\xCC';
// The starting value of numeric out-parameters. It is neither 0 nor a result the cases expect, so
// finding it afterwards means that the call did not write there.
constexpr uint32_t kUntouched = 0x7777;

std::string Canaries(size_t n) {
  return std::string(n, kCanary);
}

// `written` at the start of a buffer of `total` bytes, canaries after it.
std::string Buffer(const std::string& written, size_t total) {
  // `total` must be at least the size of `written`, or the unsigned subtraction wraps. Buffer of
  // the four bytes of "abc" with its NUL and a total of 8 gives those four and four canaries.
  return written + Canaries(total - written.size());
}

// Takes a copy and sorts by byte value, so capitals come before small letters: "Other=..." goes
// before "ShowIcon=...".
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string RegistryTargetName(const ::testing::TestParamInfo<RegistryTarget>& info) {
  return info.param.name;
}

// Each case's key is named after the case, so that a case that did not clean up harms no other.
std::string RegistryContract::CaseKeyName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // GoogleTest puts slashes into the names of parameterized cases: suite "P/RegistryContract" and
  // case "X/T" become "P.RegistryContract.X.T".
  std::replace(name.begin(), name.end(), '/', '.');
  return name;
}

// Opens the base key, clears what an earlier run of this case left below it, then creates the
// case's own key, so that a case starts from an empty one.
void RegistryContract::SetUp() {
  api = GetParam().make();
  differs_ = GetParam().differs;
  int32_t base = 0;
  ASSERT_EQ(api->RegCreateKeyExA(GetParam().root, GetParam().base.c_str(), 0, "", 0, KEY_ALL_ACCESS,
                                 nullptr, &base, nullptr),
            ERROR_SUCCESS)
      << GetParam().base;
  // The base handle must go in first: TearDown takes the front of opened_ as the parent to delete
  // from and closes it last.
  opened_.push_back(base);
  DeleteTree(base, CaseKeyName());
  // The parent is passed explicitly, because Create falls back to `key` when given 0, and `key` is
  // being set by this very call.
  key = Create(CaseKeyName().c_str(), base);
}

void RegistryContract::TearDown() {
  // Nothing was opened when SetUp stopped at its assertion, and front() on an empty vector is not
  // allowed.
  if (opened_.empty()) return;
  // Starts at 1 to keep the base open for DeleteTree. The result codes are ignored, since a case
  // may already have closed some of these handles itself.
  for (size_t i = 1; i < opened_.size(); ++i) api->RegCloseKey(opened_[i]);
  DeleteTree(opened_.front(), CaseKeyName());
  api->RegCloseKey(opened_.front());
}

// A parent of 0 means the case's own key. A failure is recorded but does not stop the case; the
// handle is then whatever the call left, from a start of 0. TearDown closes the handle, so callers
// need not.
int32_t RegistryContract::Create(const char* path, int32_t parent, uint32_t access,
                                 const char* keyClass) {
  int32_t handle = 0;
  EXPECT_EQ(api->RegCreateKeyExA(parent != 0 ? parent : key, path, 0, keyClass, 0, access, nullptr,
                                 &handle, nullptr),
            ERROR_SUCCESS)
      << (path ? path : "(null)");
  opened_.push_back(handle);
  return handle;
}

// Like Create, but a missing key fails the case instead of being made. Each call asks for a new
// handle, even for a key already open.
int32_t RegistryContract::Open(const char* path, int32_t parent, uint32_t access) {
  int32_t handle = 0;
  EXPECT_EQ(api->RegOpenKeyExA(parent != 0 ? parent : key, path, 0, access, &handle), ERROR_SUCCESS)
      << (path ? path : "(null)");
  opened_.push_back(handle);
  return handle;
}

// Stores exactly data.size() bytes and adds no NUL, so a text has to bring its own, as
// Bytes("abc", 4) does. A null name means the key's default value. The ASSERT leaves this helper,
// not the calling case.
void RegistryContract::Put(int32_t handle, const char* name, uint32_t type,
                           const std::string& data) {
  ASSERT_EQ(
      api->RegSetValueExA(handle, name, 0, type, reinterpret_cast<const uint8_t*>(data.data()),
                          static_cast<uint32_t>(data.size())),
      ERROR_SUCCESS)
      << (name ? name : "(null)");
}

// Counts the index up until a call fails, and expects that failure to be the end of the list. Any
// other code is reported, and the names gathered so far are returned.
std::vector<std::string> RegistryContract::Subkeys(int32_t handle) {
  std::vector<std::string> names;
  for (uint32_t i = 0;; ++i) {
    char name[300];
    // Set afresh in each round, because the call replaces the buffer's size with the name's
    // length. The 300 bytes hold even a 256-character name with its NUL.
    uint32_t length = sizeof name;
    int32_t rc = api->RegEnumKeyExA(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      return names;
    }
    // The length that comes back leaves the NUL out, so the name is built from exactly that many
    // bytes.
    names.emplace_back(name, length);
  }
}

// Renders each value as name=type:data in enumeration order; a REG_DWORD of 1 named ShowIcon
// becomes "ShowIcon=4:" and the bytes 1, 0, 0, 0. Data over 300 bytes does not fit and would end
// the list with a failed check.
std::vector<std::string> RegistryContract::Values(int32_t handle) {
  std::vector<std::string> values;
  for (uint32_t i = 0;; ++i) {
    char name[300];
    uint8_t data[300];
    uint32_t length = sizeof name, size = sizeof data, type = 0;
    int32_t rc = api->RegEnumValueA(handle, i, name, &length, nullptr, &type, data, &size);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      return values;
    }
    // Building the text from pointer and size keeps NULs inside the data and at its end, so the
    // expected strings must count them too.
    values.push_back(std::string(name, length) + "=" + std::to_string(type) + ":" +
                     std::string(reinterpret_cast<char*>(data), size));
  }
}

// Passes one handle to all nine functions with the same set of out-parameters. These are checked
// once at the end, so a write by any of the calls shows, though not which call made it.
void RegistryContract::ExpectBadHandle(int32_t h) {
  SCOPED_TRACE(testing::Message() << "handle " << h);
  int32_t out = kUntouched;
  uint32_t disposition = kUntouched, length = 8, classLength = 1, type = kUntouched, size = 8;
  char name[8], keyClass[1] = {'1'};
  uint8_t data[8];
  std::memset(name, kCanary, sizeof name);
  std::memset(data, kCanary, sizeof data);
  EXPECT_EQ(api->RegOpenKeyExA(h, "X", 0, KEY_ALL_ACCESS, &out), ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegCreateKeyExA(h, "X", 0, "", 0, KEY_ALL_ACCESS, nullptr, &out, &disposition),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegEnumKeyExA(h, 0, name, &length, nullptr, keyClass, &classLength, nullptr),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegQueryValueExA(h, "X", nullptr, &type, data, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegEnumValueA(h, 0, name, &length, nullptr, &type, data, &size),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegSetValueExA(h, "X", 0, REG_SZ, data, 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegDeleteValueA(h, "X"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegDeleteKeyA(h, "X"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegCloseKey(h), ERROR_INVALID_HANDLE);
  // Zero is treated apart: even an implementation that clears the out handle for a bad handle
  // leaves it alone for handle 0. The type below follows the same pattern.
  const bool cleared = h != 0 && Differs().clearsOutHandleOfBadHandle;
  EXPECT_EQ(out, cleared ? 0 : static_cast<int32_t>(kUntouched));
  EXPECT_EQ(disposition, kUntouched);
  EXPECT_EQ(type, h != 0 && Differs().clearsTypeOnFailure ? REG_NONE : kUntouched);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(classLength, 1u);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::string(name, 8), Canaries(8));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 8), Canaries(8));
  EXPECT_EQ(keyClass[0], '1');
}

// Works from the leaves up, because a key that still has subkeys cannot be deleted. A key that
// does not exist ends the call quietly, which is the usual case in SetUp.
void RegistryContract::DeleteTree(int32_t parent, const std::string& name) {
  int32_t handle = 0;
  if (api->RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) return;
  // Subkeys returns the complete list before the first deletion. Deleting while enumerating would
  // shift the indexes and skip every other child.
  for (const std::string& child : Subkeys(handle)) DeleteTree(handle, child);
  api->RegCloseKey(handle);
  api->RegDeleteKeyA(parent, name.c_str());
}

namespace {

// Handle numbers are reused once closed, so a closed handle is no bad handle here.
TEST_P(RegistryContract, BadHandlesGive6AndLeaveEveryOutputAsItWas) {
  for (int32_t h : {0, 0x1234}) ExpectBadHandle(h);
}

TEST_P(RegistryContract, EveryOpenGivesItsOwnHandle) {
  int32_t created = Create("Key");
  int32_t first = Open("Key");
  int32_t second = Open("Key");
  EXPECT_NE(first, second);
  EXPECT_NE(first, created);
  ASSERT_EQ(api->RegCloseKey(first), ERROR_SUCCESS);
  // Nothing is opened between the two closes, so the number cannot have been given out again and
  // must be refused.
  EXPECT_EQ(api->RegCloseKey(first), ERROR_INVALID_HANDLE);
  // Closing one handle must not close the key for the others: the value is written through
  // `second` and read back through `created`.
  Put(second, "StillOpen", REG_SZ, Bytes("", 1));
  EXPECT_EQ(Values(created), std::vector<std::string>{Bytes("StillOpen=1:", 13)});
}

// Once the key is deleted, its handle stays a known one but every use gives 1018, not 6. Closing
// it still succeeds, and must, as the handle itself is still open.
TEST_P(RegistryContract, ADeletedKeysHandlesGive1018) {
  int32_t parent = Create("Parent");
  int32_t doomed = Create("Parent\\Doomed");
  Put(doomed, "V", REG_SZ, Bytes("x", 2));
  ASSERT_EQ(api->RegDeleteKeyA(parent, "Doomed"), ERROR_SUCCESS);
  // A new key of the same name is another key: the old handle stays dead.
  Create("Parent\\Doomed");

  int32_t out = kUntouched;
  char name[16];
  uint8_t data[16];
  uint32_t length = sizeof name, size = sizeof data, type = 0;
  // Even an empty subkey, which would otherwise open the handle's own key, fails on a deleted one,
  // and the out handle is set to 0.
  EXPECT_EQ(api->RegOpenKeyExA(doomed, "", 0, KEY_READ, &out), ERROR_KEY_DELETED);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(api->RegCreateKeyExA(doomed, "Sub", 0, "", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(api->RegEnumKeyExA(doomed, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(api->RegQueryValueExA(doomed, "V", nullptr, &type, data, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(api->RegEnumValueA(doomed, 0, name, &length, nullptr, &type, data, &size),
            ERROR_KEY_DELETED);
  EXPECT_EQ(api->RegSetValueExA(doomed, "V", 0, REG_SZ, data, 1), ERROR_KEY_DELETED);
  EXPECT_EQ(api->RegDeleteValueA(doomed, "V"), ERROR_KEY_DELETED);
  EXPECT_EQ(api->RegDeleteKeyA(doomed, "Sub"), ERROR_KEY_DELETED);
  EXPECT_EQ(api->RegCloseKey(doomed), ERROR_SUCCESS);
}

TEST_P(RegistryContract, NamesMatchWithoutCaseAndKeepTheirFirstCase) {
  int32_t made = Create("SoftWare\\MixedCase");
  int32_t again = 0;
  uint32_t disposition = 0;
  ASSERT_EQ(api->RegCreateKeyExA(key, "SOFTWARE\\mixedcase", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                                 &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The path was found by other spellings, yet each part shows the case it was created with.
  EXPECT_EQ(Subkeys(Open("software")), std::vector<std::string>{"MixedCase"});
  EXPECT_EQ(Subkeys(key), std::vector<std::string>{"SoftWare"});

  Put(made, "ShowIcon", REG_DWORD, Bytes("\1\0\0\0", 4));
  Put(made, "Other", REG_SZ, Bytes("o", 2));
  Put(again, "SHOWICON", REG_DWORD, Bytes("\0\0\0\0", 4));
  // This handle came from a direct call and is not in opened_, so TearDown would not close it.
  api->RegCloseKey(again);
  std::vector<std::string> values{Bytes("ShowIcon=4:\0\0\0\0", 15), Bytes("Other=1:o", 10)};
  // By name, Other comes before ShowIcon; otherwise the values stand in the order they were
  // created.
  if (Differs().valuesSortedByName) values = Sorted(values);
  EXPECT_EQ(Values(made), values) << "overwritten in place, first name kept";
}

// Every byte of ASCII but the NUL, in names longer than a machine word: only letters meet
// their other case.
TEST_P(RegistryContract, NamesFoldOnlyAsciiLetters) {
  int32_t bytes = Create("Bytes");
  // The names run in byte order, so 'A' (65) is written before 'a' (97) and the second write
  // replaces the first one's data.
  for (int c = 1; c < 128; ++c)
    Put(bytes, std::string(11, static_cast<char>(c)).c_str(), REG_BINARY,
        std::string(1, static_cast<char>(c)));
  // 127 names go in, and 26 pairs of letters fall together, which leaves 101 values. Folding by
  // adding 32 to more than letters would also merge '[' (91) with '{' (123) and lower the count.
  EXPECT_EQ(Values(bytes).size(), 127u - 26u);
  for (int c = 1; c < 128; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Looks letters up by their upper case: for 'a' (97) the name is eleven 'A's and the data
    // expected is 65 + 32 = 97. For '[' the name and the data both stay 91.
    const int upper = c >= 'a' && c <= 'z' ? c - 32 : c;
    const std::string name(11, static_cast<char>(upper));
    uint8_t data[4] = {};
    uint32_t size = sizeof data;
    ASSERT_EQ(api->RegQueryValueExA(bytes, name.c_str(), nullptr, nullptr, data, &size),
              ERROR_SUCCESS)
        << "byte " << c;
    // A letter's value holds what its lower case wrote last.
    EXPECT_EQ(data[0], letter ? upper + 32 : c) << "byte " << c;
  }
}

TEST_P(RegistryContract, SubkeyPaths) {
  int32_t b = Create("A\\B");
  Put(b, "Here", REG_SZ, Bytes("", 1));
  // Decides both results of the doubled backslash. Where it is accepted, the open fails merely
  // because C does not exist yet, and the create then makes it.
  const int32_t doubled = Differs().acceptsDoubledBackslash ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
  struct Case {
    const char* path;
    int32_t open;    // RegOpenKeyExA from A
    int32_t create;  // RegCreateKeyExA from A
  } cases[] = {
      {"B", ERROR_SUCCESS, ERROR_SUCCESS},
      {"b\\", ERROR_SUCCESS, ERROR_SUCCESS},
      {"\\B", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
      {"B\\\\C", doubled == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : doubled, doubled},
      {"Missing", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
      {"B\\Missing\\Deeper", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
  };
  int32_t a = Open("A");
  // Each path is opened before it is created, and the order of the rows matters too: "Missing"
  // must be absent when it is opened, as the create that follows makes it.
  for (const Case& c : cases) {
    int32_t out = kUntouched;
    EXPECT_EQ(api->RegOpenKeyExA(a, c.path, 0, KEY_ALL_ACCESS, &out), c.open) << c.path;
    if (c.open != ERROR_SUCCESS) {
      EXPECT_EQ(out, 0) << c.path;
    }
    if (c.open == ERROR_SUCCESS) api->RegCloseKey(out);
    out = kUntouched;
    EXPECT_EQ(api->RegCreateKeyExA(a, c.path, 0, "", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
              c.create)
        << c.path;
    if (c.create != ERROR_SUCCESS) {
      EXPECT_EQ(out, 0) << c.path;
    }
    if (c.create == ERROR_SUCCESS) api->RegCloseKey(out);
  }
  // Creating B\Missing\Deeper also made the level between, which holds nothing but Deeper.
  EXPECT_EQ(Subkeys(Open("A\\B\\Missing")), std::vector<std::string>{"Deeper"});

  // An empty or absent subkey opens the key itself.
  for (const char* self : {"", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(Values(Open(self, b)), std::vector<std::string>{Bytes("Here=1:", 8)});
    EXPECT_EQ(Values(Create(self, b)), std::vector<std::string>{Bytes("Here=1:", 8)});
  }

  std::string longest(255, 'n');
  Create(longest.c_str());
  int32_t out = 0;
  // 255 characters were accepted just above, so one more is the first length past the limit.
  EXPECT_EQ(api->RegCreateKeyExA(key, (longest + "n").c_str(), 0, "", 0, KEY_ALL_ACCESS, nullptr,
                                 &out, nullptr),
            Differs().accepts256CharacterNames ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER)
      << "a key name has at most 255 bytes";
  // Closed only where the long name was accepted; a refused create left the 0 set above.
  if (out != 0) api->RegCloseKey(out);
}

TEST_P(RegistryContract, CreateReportsWhetherTheKeyIsNew) {
  // The same path is created twice: the first pass makes both levels and the second finds them.
  for (uint32_t expected : {REG_CREATED_NEW_KEY, REG_OPENED_EXISTING_KEY}) {
    int32_t out = 0;
    uint32_t disposition = 0;
    ASSERT_EQ(api->RegCreateKeyExA(key, "New\\Key", 0, "", 0, KEY_ALL_ACCESS, nullptr, &out,
                                   &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, expected);
    api->RegCloseKey(out);
  }
}

TEST_P(RegistryContract, EnumKeyOrdersByNameWithoutCase) {
  int32_t order = Create("Order");
  // Created out of order, so that a list in creation order cannot pass by chance.
  for (const char* name : {"beta", "a_b", "Alpha", "gamma", "AAB", "alpha2"}) Create(name, order);
  // Windows compares upper-cased names, so '_' comes after the letters; folded to lower case
  // it comes before them.
  std::vector<std::string> expected{"AAB", "Alpha", "alpha2", "a_b", "beta", "gamma"};
  // '_' is 95, after 'Z' (90) but before 'a' (97). So a_b against AAB is decided at the second
  // character, one way in upper case and the other in lower.
  if (Differs().subkeysSortedLowerCase)
    expected = {"a_b", "AAB", "Alpha", "alpha2", "beta", "gamma"};
  EXPECT_EQ(Subkeys(order), expected);
}

TEST_P(RegistryContract, EnumKeyNameAndClassBuffers) {
  int32_t parent = Create("Enum");
  Create("abc", parent);
  Create("withclass", parent, KEY_ALL_ACCESS, "Cls");
  // On the way in a length is the buffer's size with room for the NUL, on the way out the text's
  // length without it: "abc" needs 4 and reports 3. When either buffer is too small, neither is
  // written. Index 0 is abc and 1 is withclass, by name.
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
    // The class buffer starts with '1', so that an empty class, which writes a single NUL, can be
    // told from no write at all. classLength must be at least 1 here, or the count of canaries
    // wraps.
    std::string keyClass = "1" + Canaries(c.classLength - 1);
    uint32_t nameLength = c.nameLength, classLength = c.classLength;
    EXPECT_EQ(api->RegEnumKeyExA(parent, c.index, name.data(), &nameLength, nullptr,
                                 c.classBuffer ? keyClass.data() : nullptr, &classLength, nullptr),
              c.rc)
        << c.what;
    EXPECT_EQ(name, c.name) << c.what;
    EXPECT_EQ(nameLength, c.nameLengthAfter) << c.what;
    EXPECT_EQ(classLength, c.classLengthAfter) << c.what;
    EXPECT_EQ(keyClass, c.keyClass) << c.what;
  }
}

TEST_P(RegistryContract, EnumKeyReportsTheLastWriteTime) {
  int32_t timed = Create("Timed");
  Create("Sub", timed);
  char name[8];
  uint32_t length = sizeof name;
  // Starts at zero, so a call that leaves the time unwritten fails the comparison below.
  FileTime time{0, 0};
  ASSERT_EQ(api->RegEnumKeyExA(timed, 0, name, &length, nullptr, nullptr, nullptr, &time),
            ERROR_SUCCESS);
  // The cast has to come before the shift: shifting a 32-bit value by 32 is undefined and would
  // lose the high half.
  int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  EXPECT_GT(ticks, 132223104000000000LL) << "after 2020 in 100 ns units since 1601";
}

TEST_P(RegistryContract, QueryValueSizesAndBuffers) {
  int32_t query = Create("Query");
  Put(query, "abc", REG_SZ, Bytes("abc", 4));
  Put(query, "empty", REG_SZ, Bytes("", 1));
  // A value with no bytes at all, unlike "empty", which holds a single NUL. It succeeds even into
  // a buffer of size 0, as there is nothing to copy.
  Put(query, "nodata", REG_BINARY, "");
  Put(query, "bare", REG_SZ, "abc");
  // A null name sets the default value, which the table below reads back under the name "".
  Put(query, nullptr, REG_SZ, Bytes("default", 8));
  const std::string bare = Differs().appendsNulToBareString ? Bytes("abc", 4) : "abc";
  // With too small a buffer the call gives the needed size and the type but leaves the bytes
  // alone: "abc" into 3 reports 4. A size of 0 also counts as too small, because the buffer
  // pointer itself is not null. A missing value leaves the size as offered.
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
      {"bare", 8, ERROR_SUCCESS, Buffer(bare, 8), static_cast<uint32_t>(bare.size()), REG_SZ},
      {"", 8, ERROR_SUCCESS, Bytes("default", 8), 8, REG_SZ},
      {"missing", 8, ERROR_FILE_NOT_FOUND, Canaries(8), 8,
       Differs().clearsTypeOnFailure ? REG_NONE : kUntouched},
  };
  for (const Case& c : cases) {
    std::string buffer = Canaries(c.offered);
    uint32_t size = c.offered, type = kUntouched;
    EXPECT_EQ(api->RegQueryValueExA(query, c.name, nullptr, &type,
                                    reinterpret_cast<uint8_t*>(buffer.data()), &size),
              c.rc)
        << c.name << " into " << c.offered;
    EXPECT_EQ(buffer, c.buffer) << c.name << " into " << c.offered;
    EXPECT_EQ(size, c.size) << c.name << " into " << c.offered;
    EXPECT_EQ(type, c.type) << c.name << " into " << c.offered;
  }
}

TEST_P(RegistryContract, QueryValueWithoutABuffer) {
  int32_t query = Create("Query");
  Put(query, "abc", REG_SZ, Bytes("abc", 4));
  uint32_t size = kUntouched, type = kUntouched;
  // Without a buffer the query only asks for the size and succeeds, where a buffer that is too
  // small would give ERROR_MORE_DATA.
  EXPECT_EQ(api->RegQueryValueExA(query, "abc", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, REG_SZ);
  // With all outputs null the call just tells whether the value exists.
  EXPECT_EQ(api->RegQueryValueExA(query, "abc", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  uint8_t data[8];
  // A buffer without a size is refused, since the call could not know how much it may write.
  EXPECT_EQ(api->RegQueryValueExA(query, "abc", nullptr, nullptr, data, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_P(RegistryContract, SetValueStoresExactlyTheBytesAndTypeGiven) {
  int32_t set = Create("Set");
  const std::string bare = Differs().appendsNulToBareString ? Bytes("abc", 4) : "abc";
  // `stored` equals `data` except for a text without its NUL, where some implementations add one.
  // The type is a plain number that comes back as given, even when it is no known one.
  struct Case {
    const char* name;
    uint32_t type;
    std::string data;
    std::string stored;
  } cases[] = {
      {"sz", REG_SZ, Bytes("abc", 4), Bytes("abc", 4)},
      {"sz without NUL", REG_SZ, "abc", bare},
      {"binary with NULs", REG_BINARY, Bytes("\0\1\0\2\0", 5), Bytes("\0\1\0\2\0", 5)},
      {"qword", 11, Bytes("\1\2\3\4\5\6\7\x08", 8), Bytes("\1\2\3\4\5\6\7\x08", 8)},
      {"odd type", 0x12345678, "?", "?"},
      {"large", REG_BINARY, std::string(70000, 'z'), std::string(70000, 'z')},
      {"high bytes \xc3\xa4", REG_SZ, Bytes("\xc3\xa4\xff", 4), Bytes("\xc3\xa4\xff", 4)},
  };
  for (const Case& c : cases) {
    Put(set, c.name, c.type, c.data);
    // Four bytes more than the data leave room for an added NUL and for canaries behind it: "abc"
    // gets 7 bytes and comes back with 4 canaries, or with a NUL and 3.
    std::string buffer(c.data.size() + 4, kCanary);
    uint32_t size = static_cast<uint32_t>(buffer.size()), type = 0;
    EXPECT_EQ(api->RegQueryValueExA(set, c.name, nullptr, &type,
                                    reinterpret_cast<uint8_t*>(buffer.data()), &size),
              ERROR_SUCCESS)
        << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(buffer, Buffer(c.stored, c.data.size() + 4)) << c.name;
  }
}

TEST_P(RegistryContract, EnumValueKeepsCreationOrder) {
  int32_t order = Create("Order");
  Put(order, "z", REG_SZ, Bytes("1", 2));
  Put(order, "a", REG_SZ, Bytes("2", 2));
  Put(order, "M", REG_SZ, Bytes("3", 2));
  Put(order, "Z", REG_SZ, Bytes("4", 2));  // overwrites z in its place
  // At this point the order is z, a, M, with z holding "4". Removing a leaves z, M, and setting it
  // again puts it at the end: z, M, a.
  ASSERT_EQ(api->RegDeleteValueA(order, "a"), ERROR_SUCCESS);
  Put(order, "a", REG_SZ, Bytes("5", 2));  // a new value goes last
  std::vector<std::string> expected{Bytes("z=1:4", 6), Bytes("M=1:3", 6), Bytes("a=1:5", 6)};
  // This order ignores case, so M stands between a and z. It is written out because Sorted
  // compares bytes and would put M first.
  if (Differs().valuesSortedByName)
    expected = {Bytes("a=1:5", 6), Bytes("M=1:3", 6), Bytes("z=1:4", 6)};
  EXPECT_EQ(Values(order), expected);
}

TEST_P(RegistryContract, EnumValueBuffers) {
  int32_t parent = Create("Enum");
  Put(parent, "Name", REG_SZ, Bytes("abc", 4));
  // Where the name does not fit, such an implementation still writes its first bytes and a NUL,
  // "Nam" in a buffer of 4, and all of the data. Otherwise both buffers keep their canaries.
  const bool tooLong = Differs().fillsBuffersOfTooLongName;
  // If either buffer is too small, the data size needed and the type are still reported, while the
  // name length stays as offered. Past the end nothing changes, the type included.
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
      {"name too small", 0, 4, 8, ERROR_MORE_DATA, tooLong ? Bytes("Nam", 4) : Canaries(4),
       tooLong ? Buffer(Bytes("abc", 4), 8) : Canaries(8), 4, 4, REG_SZ},
      {"data too small", 0, 8, 3, ERROR_MORE_DATA, Canaries(8), Canaries(3), 8, 4, REG_SZ},
      {"past the end", 1, 8, 8, ERROR_NO_MORE_ITEMS, Canaries(8), Canaries(8), 8, 8, kUntouched},
  };
  for (const Case& c : cases) {
    std::string name = Canaries(c.nameLength), data = Canaries(c.dataSize);
    uint32_t nameLength = c.nameLength, size = c.dataSize, type = kUntouched;
    EXPECT_EQ(api->RegEnumValueA(parent, c.index, name.data(), &nameLength, nullptr, &type,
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

TEST_P(RegistryContract, DeleteKeyAndValue) {
  int32_t parent = Create("Parent");
  int32_t child = Create("Child\\Grandchild", parent);
  Put(child, "V", REG_SZ, Bytes("x", 2));
  // Must come while Grandchild exists: a key with subkeys is refused, and the deletions below work
  // from the bottom up.
  EXPECT_EQ(api->RegDeleteKeyA(parent, "Child"), ERROR_ACCESS_DENIED) << "it has a subkey";
  EXPECT_EQ(api->RegDeleteKeyA(parent, "Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(api->RegDeleteKeyA(parent, "\\Child"), ERROR_BAD_PATHNAME);
  // Removes only the last key of the path, matched without case; Child itself stays.
  EXPECT_EQ(api->RegDeleteKeyA(parent, "CHILD\\grandchild"), ERROR_SUCCESS);
  // Create makes the key anew after its deletion. An empty list shows that V did not survive under
  // the name.
  EXPECT_TRUE(Values(Create("Child\\Grandchild", parent)).empty()) << "its values went with it";
  EXPECT_EQ(api->RegDeleteKeyA(Open("Child\\Grandchild", parent), ""), ERROR_SUCCESS)
      << "an empty subkey deletes the handle's own key";
  // Child is still there after its subkey was deleted through that subkey's own handle.
  EXPECT_EQ(Subkeys(Open("Child", parent)), std::vector<std::string>{});

  EXPECT_EQ(api->RegDeleteValueA(parent, "Missing"), ERROR_FILE_NOT_FOUND);
  Put(parent, "V", REG_SZ, Bytes("x", 2));
  // Deletes V by its other case, so the next call, with the name's own case, finds nothing.
  EXPECT_EQ(api->RegDeleteValueA(parent, "v"), ERROR_SUCCESS);
  EXPECT_EQ(api->RegDeleteValueA(parent, "V"), ERROR_FILE_NOT_FOUND);
}

TEST_P(RegistryContract, HandlesAllowWhatTheyWereOpenedFor) {
  Create("Rights");
  // KEY_READ covers reading values and listing subkeys, KEY_SET_VALUE just writing and deleting
  // values, so each handle is refused what the other one allows.
  int32_t reader = Open("Rights", key, KEY_READ);
  int32_t writer = Open("Rights", key, KEY_SET_VALUE);
  uint8_t data[4] = {1, 0, 0, 0};
  uint32_t size = sizeof data;
  char name[8];
  uint32_t length = sizeof name;
  int32_t out = 0;
  // The writer goes first, so that the reader's query below has a value to find and its success
  // depends on the rights alone.
  EXPECT_EQ(api->RegSetValueExA(writer, "V", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
  EXPECT_EQ(api->RegSetValueExA(reader, "V", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(api->RegQueryValueExA(writer, "V", nullptr, nullptr, data, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(api->RegQueryValueExA(reader, "V", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(api->RegEnumKeyExA(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(api->RegCreateKeyExA(reader, "Sub", 0, "", 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
            Differs().createsWithoutTheRight ? ERROR_SUCCESS : ERROR_ACCESS_DENIED)
      << "creating a subkey needs that right on the parent";
  // Only an implementation that allowed the create leaves a handle here; on refusal `out` is 0.
  if (out != 0) api->RegCloseKey(out);
  EXPECT_EQ(api->RegDeleteValueA(reader, "V"), ERROR_ACCESS_DENIED);
}

// The registry class of the core over the implementation, as discovery uses it.
TEST_P(RegistryContract, HsRegRoundTrips) {
  hsReg reg(api);
  // The data comes before the value's name in these calls, unlike in RegSetValueExA.
  EXPECT_EQ(reg.SetValue(key, "Local Area Connection", "Name"), ERROR_SUCCESS);
  EXPECT_EQ(reg.SetValueLong(key, 1, "ShowIcon"), ERROR_SUCCESS);
  EXPECT_EQ(reg.SetValueLong(key, -2, "Negative"), ERROR_SUCCESS);
  EXPECT_EQ(reg.QueryValue(key, "Name"), "Local Area Connection");
  EXPECT_EQ(reg.QueryValueLong(key, "ShowIcon"), 1);
  EXPECT_EQ(reg.QueryValueLong(key, "Negative"), -2);

  // Contents are read as text, whose last byte is the NUL: a 4-byte integer shows 3 of its
  // bytes.
  std::vector<hsRetVal> values;
  reg.EnumValue(key, values);
  std::vector<std::string> shown;
  for (const hsRetVal& v : values) shown.push_back(v.ValueName() + "=" + v.ValueContent());
  // ShowIcon needs an explicit length of 12, 9 for the name and '=' plus 3 data bytes, because its
  // data contains NULs. -2 is stored as FE FF FF FF and shows its first three bytes.
  std::vector<std::string> expected{"Name=Local Area Connection", Bytes("ShowIcon=\1\0\0", 12),
                                    "Negative=\xFE\xFF\xFF"};
  if (Differs().valuesSortedByName) expected = Sorted(expected);
  EXPECT_EQ(shown, expected);

  // CreateKey returns an open handle, closed here at once; the key itself stays and is listed
  // next.
  reg.CloseKey(reg.CreateKey(key, "Sub"));
  EXPECT_EQ(reg.EnumKey(key), std::vector<std::string>{"Sub"});
  EXPECT_EQ(reg.DeleteValue(key, "Name"), ERROR_SUCCESS);
  // A failed query gives the empty text, not the buffer it left alone.
  EXPECT_EQ(reg.QueryValue(key, "Name"), "");
  EXPECT_EQ(reg.DeleteKey(key, "Sub"), ERROR_SUCCESS);
  // OpenKey signals failure by a handle of 0, so callers have to test for it.
  EXPECT_EQ(reg.OpenKey(key, "Sub"), 0);
}

TEST_P(RegistryContract, FailuresGiveWindowsCodes) {
  // Ten digits and the NUL make the 11 bytes that the short query below must report.
  Put(key, "Ten", REG_SZ, Bytes("0123456789", 11));
  int32_t out = kUntouched;
  uint32_t size = 4;
  uint8_t small[4];
  char name[32];
  uint32_t nameLength = sizeof name;
  EXPECT_EQ(api->RegOpenKeyExA(key, "Missing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(api->RegCloseKey(0x7ffff0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(api->RegQueryValueExA(key, "Ten", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u) << "the size needed, NUL included";
  EXPECT_EQ(api->RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  // The case's key holds a value but no subkeys, so the list already ends at index 0.
  EXPECT_EQ(api->RegEnumKeyExA(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(api->RegDeleteValueA(key, "Missing"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
