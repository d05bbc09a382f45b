// The SQLite store under the registry contract, and what only the store defines: its handle
// numbers and roots, its reset, and names in UTF-8, whose bytes outside ASCII have no other case.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "linux/SqliteRegistry.h"
#include "support/Bytes.h"
#include "support/RegistryContract.h"

using namespace Registry;

namespace {

RegistryTarget Sqlite() {
  RegistryTarget target;
  target.name = "Sqlite";
  target.make = [] { return std::make_shared<SqliteRegistry>(":memory:"); };
  target.root = HKEY_LOCAL_MACHINE;
  target.base = "SOFTWARE\\Contract";
  return target;
}

INSTANTIATE_TEST_SUITE_P(Store, RegistryContract, ::testing::Values(Sqlite()), RegistryTargetName);

constexpr int32_t kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                              HKEY_CURRENT_CONFIG};

// The store's own cases use the contract's helpers on a store of their own.
class StoreTest : public RegistryContract {
 protected:
  void SetUp() override {}
  void TearDown() override {}

  int32_t CreateBelow(int32_t root, const char* path) { return Create(path, root); }

  std::shared_ptr<SqliteRegistry> store = [this] {
    auto made = std::make_shared<SqliteRegistry>(":memory:");
    api = made;
    return made;
  }();
};

// The store numbers handles on and on, so a closed one stays bad; numbers near the roots' name
// none.
TEST_F(StoreTest, ClosedHandlesAndNumbersOfNoRootGive6) {
  int32_t closed = CreateBelow(HKEY_LOCAL_MACHINE, "Closed");
  ASSERT_EQ(store->RegCloseKey(closed), ERROR_SUCCESS);
  for (int32_t h :
       {closed, static_cast<int32_t>(0x80000004u), static_cast<int32_t>(0x80000007u), -1})
    ExpectBadHandle(h);
}

// Wine takes the second and reads through the null pointer of the first.
TEST_F(StoreTest, DataThatIsNotThereAndAReservedWordAreInvalidParameters) {
  int32_t made = CreateBelow(HKEY_LOCAL_MACHINE, "Set");
  EXPECT_EQ(store->RegSetValueExA(made, "x", 0, REG_SZ, nullptr, 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(store->RegSetValueExA(made, "x", 1, REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
}

TEST_F(StoreTest, RootsAreSeparateTreesAndStayOpen) {
  for (int32_t root : kRoots) {
    int32_t made = CreateBelow(root, "Shared");
    Put(made, "Root", REG_DWORD, std::string(reinterpret_cast<const char*>(&root), 4));
    EXPECT_EQ(store->RegCloseKey(root), ERROR_SUCCESS) << "a root closes, and stays usable";
  }
  for (int32_t root : kRoots) {
    int32_t shared = Open("Shared", root);
    EXPECT_EQ(
        Values(shared),
        std::vector<std::string>{"Root=4:" + std::string(reinterpret_cast<const char*>(&root), 4)})
        << "root " << root;
  }
}

TEST_F(StoreTest, RootsCannotBeDeleted) {
  EXPECT_EQ(store->RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(store->RegDeleteKeyA(Open("", HKEY_CURRENT_CONFIG), ""), ERROR_ACCESS_DENIED)
      << "through a handle opened onto one";
}

TEST_F(StoreTest, AResetStoreIsAsFresh) {
  std::vector<int32_t> handles;
  for (int32_t root : kRoots) {
    handles.push_back(CreateBelow(root, "Old\\Deeper"));
    Put(handles.back(), "Value", REG_SZ, Bytes("old", 4));
    Put(root, "OnTheRoot", REG_DWORD, Bytes("\1\0\0\0", 4));
  }
  SqliteRegistry fresh(":memory:");
  int32_t freshFirst = 0;
  ASSERT_EQ(fresh.RegCreateKeyExA(HKEY_USERS, "New", 0, "", 0, KEY_ALL_ACCESS, nullptr, &freshFirst,
                                  nullptr),
            ERROR_SUCCESS);

  ASSERT_EQ(store->Reset(), ERROR_SUCCESS);
  for (int32_t handle : handles)
    EXPECT_EQ(store->RegCloseKey(handle), ERROR_INVALID_HANDLE) << "handle " << handle;
  for (int32_t root : kRoots) {
    EXPECT_EQ(Subkeys(root), std::vector<std::string>{}) << "root " << root;
    EXPECT_EQ(Values(root), std::vector<std::string>{}) << "root " << root;
  }
  EXPECT_EQ(CreateBelow(HKEY_USERS, "New"), freshFirst) << "handles count from the start again";
  EXPECT_EQ(Subkeys(HKEY_USERS), std::vector<std::string>{"New"});
}

// Names are UTF-8: a byte outside ASCII is itself in any case.
TEST_F(StoreTest, NamesOutsideAsciiHaveNoOtherCase) {
  int32_t bytes = CreateBelow(HKEY_LOCAL_MACHINE, "Bytes");
  for (int c = 128; c < 256; ++c)
    Put(bytes, std::string(11, static_cast<char>(c)).c_str(), REG_BINARY,
        std::string(1, static_cast<char>(c)));
  for (const char* pair : {"\xc3\xa4", "\xc3\x84"}) Put(bytes, pair, REG_BINARY, pair);
  const std::vector<std::string> values = Values(bytes);
  ASSERT_EQ(values.size(), 128u + 2u);
  for (int c = 128; c < 256; ++c) {
    const std::string name(11, static_cast<char>(c));
    EXPECT_EQ(values[static_cast<size_t>(c - 128)],
              name + "=3:" + std::string(1, static_cast<char>(c)))
        << "byte " << c;
  }
  EXPECT_EQ(values[128], "\xc3\xa4=3:\xc3\xa4");
  EXPECT_EQ(values[129], "\xc3\x84=3:\xc3\x84");
}

}  // namespace
