// What the program says about its store on stderr: each fault once, with the path and why.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "linux/mirror/ProgramRegistry.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TempDir.h"

using namespace Registry;
namespace fs = std::filesystem;

namespace {

// What the program's registry at `where` says while the program uses it: discovery's reads come
// first, twice, then `use`.
std::string Said(const std::string& where, const std::function<void(ProgramRegistry&)>& use = {}) {
  ::testing::internal::CaptureStderr();
  {
    // The registry gets a block of its own, so it is destroyed before the capture ends and
    // whatever its destructor prints counts too.
    ProgramRegistry registry(where);
    // A fault repeated at each open would show twice here and fail the exact comparisons in the
    // tests.
    for (int i = 0; i < 2; ++i) {
      int32_t key = 0;
      if (registry.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key) == 0)
        registry.RegCloseKey(key);
    }
    if (use) use(registry);
  }
  return ::testing::internal::GetCapturedStderr();
}

// Said(), as a user without rights to the test's files: "nobody" when the tests run as root.
std::string SaidAsAnotherUser(const std::string& where) {
  // A child process gives up the rights, so the test process keeps its own for the steps that
  // follow.
  return InChild([&] { return DropPrivileges() ? Said(where) : "cannot drop privileges"; });
}

int32_t SetDword(RegistryApi& registry, int32_t key, uint32_t value) {
  return registry.RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&value),
                                 sizeof value);
}

class ProgramRegistryTest : public ::testing::Test {
 protected:
  // Declared before dir and path, since members are initialized in this order and both are built
  // from it.
  TempDir temp{"wirewatch-program-registry"};
  std::string dir = temp.path().string();
  std::string path = dir + "/registry.sqlite3";
};

TEST_F(ProgramRegistryTest, ASoundStoreSaysNothing) {
  EXPECT_EQ(Said(path), "");
  EXPECT_EQ(Said(path), "") << "opened again";
}

TEST_F(ProgramRegistryTest, ADamagedStoreIsSaidMovedAsideWithAFreshOneBegun) {
  // An SQLite file does not begin like this, so the store takes it for a damaged one and not for
  // another program's database.
  WriteFile(path, std::string(8192, 'x'));
  const std::string said = Said(path);
  // What follows ".corrupt-" in the name is not known here, so the message is checked by its head
  // and its tail.
  const std::string begins =
      "wirewatch: the store " + path + " was damaged; it was moved to " + path + ".corrupt-";
  const std::string ends = " and a fresh store begins\n";
  EXPECT_EQ(said.rfind(begins, 0), 0u) << said;
  // With a shorter message the unsigned subtraction below would wrap around.
  ASSERT_GT(said.size(), ends.size());
  EXPECT_EQ(said.substr(said.size() - ends.size()), ends) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  // Cuts the copy's path out of the message. It begins one path and 9 characters, the length of
  // ".corrupt-", before the end of `begins`: with a path of 10 characters `begins` has 80, so the
  // cut starts at 61 and runs up to `ends`.
  const std::string aside = said.substr(
      begins.size() - path.size() - 9, said.size() - ends.size() - begins.size() + path.size() + 9);
  EXPECT_EQ(ReadAll(aside), std::string(8192, 'x')) << aside;
  EXPECT_EQ(Said(path), "") << "the fresh store is sound";
}

// A store that cannot be opened names the place at fault.
TEST_F(ProgramRegistryTest, AStoreThatCannotBeOpenedIsSaidWithWhy) {
  WriteFile(dir + "/plain", "a file, not a directory");
  fs::create_directory(dir + "/directory");
  const std::string foreign = dir + "/foreign.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  struct Case {
    std::string where;
    std::string why;
  } cases[] = {
      {foreign,
       "it is not a store of this program, or one of a newer version; it is left as it is"},
      {dir + "/plain/wirewatch/registry.sqlite3", dir + "/plain is not a directory"},
      {dir + "/directory", "it is not a regular file"},
      {"",
       "no home directory is known (HOME is unset and the user has no entry in the password "
       "database)"},
  };
  // Comparing the whole text also shows that the fault is said once, though Said() opens a key
  // twice. For the empty path the line reads "the store : no home directory is known".
  for (const Case& c : cases)
    EXPECT_EQ(Said(c.where), "wirewatch: cannot open the store " + c.where + ": " + c.why +
                                 "; the program runs without it\n");
}

TEST_F(ProgramRegistryTest, NoRightsToTheStoreAreSaidWithThePlaceAtFault) {
  EXPECT_EQ(Said(path), "");
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  // As root, the file stays root's and others may just read it; otherwise the owner's own write
  // bit has to go.
  ASSERT_EQ(chmod(path.c_str(), geteuid() == 0 ? 0644 : 0444), 0);
  EXPECT_EQ(
      SaidAsAnotherUser(path),
      "wirewatch: the store " + path + " is only read: it cannot be written: Permission denied\n");
  const std::string uncreatable = dir + "/wirewatch/registry.sqlite3";
  EXPECT_EQ(SaidAsAnotherUser(uncreatable),
            "wirewatch: cannot open the store " + uncreatable + ": the directory " + dir +
                "/wirewatch cannot be made in " + dir +
                ": Permission denied; the program runs without it\n");
}

// The disk fills while the program runs (a limit on the size of the files it writes): the first
// write that fails says so, later ones do not.
TEST_F(ProgramRegistryTest, AFailedWriteIsSaidOnce) {
  // The signal setting and the size limit hold for the whole process, so they are made in a child
  // and later tests do not inherit them.
  const std::string said = InChild([&] {
    std::string results;
    const std::string words = Said(path, [&](ProgramRegistry& registry) {
      int32_t key = 0;
      registry.RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wirewatch", 0, "", 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
      results += std::to_string(SetDword(registry, key, 1));
      // By default this signal ends the process; ignored, the write past the limit fails with an
      // error the store can report.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit full{512, 512};
      setrlimit(RLIMIT_FSIZE, &full);
      // Both writes return 1016, while the text expected below has a single line about them.
      for (int i = 0; i < 2; ++i) results += " " + std::to_string(SetDword(registry, key, 2));
    });
    return results + "\n" + words;
  });
  EXPECT_EQ(said,
            "0 1016 1016\nwirewatch: cannot write the store " + path + ": input/output error\n");
}

}  // namespace
