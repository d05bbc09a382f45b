// What the program says about its store on stderr: each fault once, with the path and why.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "linux/SqliteRegistry.h"
#include "linux/mirror/NetworkCardMirror.h"
#include "linux/mirror/ProgramRegistry.h"
#include "linux/store/SqliteRegistry.h"
#include "linux/store/StoreFile.h"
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

// The store that once took the program down at every start, before its icon: HKEY_LOCAL_MACHINE
// hung below a card key without a service name, so that removing the card walked round the loop.
// Now it is said moved aside, once, and the next start finds the fresh store sound.
TEST_F(ProgramRegistryTest, AStoreWhoseKeysLoopIsMovedAsideNotWalked) {
  {
    SqliteRegistry store(path);
    int32_t card = 0;
    ASSERT_EQ(
        store.RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\7", 0,
                              "", 0, KEY_ALL_ACCESS, nullptr, &card, nullptr),
        0);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE keys SET parent = (SELECT id FROM keys WHERE name = '7') "
                         "WHERE name = 'HKEY_LOCAL_MACHINE'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string looped = ReadAll(path);
  const std::string said = Said(path);
  EXPECT_EQ(said.rfind("wirewatch: the store " + path + " was damaged; it was moved to ", 0), 0u)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  const std::string aside = said.substr(said.find(" moved to ") + 10,
                                        said.find(" and a fresh") - said.find(" moved to ") - 10);
  EXPECT_EQ(ReadAll(aside), looped) << "the real card's key is still in it";
  EXPECT_EQ(Said(path), "");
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
  // As root the place becomes that of "nobody", who reads it.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(
      SaidAsAnotherUser(path),
      "wirewatch: the store " + path + " is only read: it cannot be written: Permission denied\n");
  const std::string uncreatable = dir + "/wirewatch/registry.sqlite3";
  EXPECT_EQ(SaidAsAnotherUser(uncreatable),
            "wirewatch: cannot open the store " + uncreatable + ": the directory " + dir +
                "/wirewatch cannot be made in " + dir +
                ": Permission denied; the program runs without it\n");
}

// WIREWATCH_REGISTRY naming a place that another local user can change, or that is not this
// user's: the store is not opened there, nothing there is written or followed, and the program
// says why it runs without it.
TEST_F(ProgramRegistryTest, AStoreWhereAnotherUserCanReachIsRefusedWithWhy) {
  const std::string shared = dir + "/shared";
  const std::string store = shared + "/registry.sqlite3";
  const std::string victim = dir + "/victim";
  // What the other user does: as "nobody" where the tests run as root.
  auto asOther = [](const std::function<void()>& act) {
    InChild([&] {
      if (DropPrivileges()) act();
      return std::string();
    });
  };
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string why;
    bool needsRoot;
  } cases[] = {
      {"a directory everyone may write to, with another user's link to the user's file",
       [&] {
         chmod(shared.c_str(), 01777);
         asOther([&] {
           if (symlink(victim.c_str(), store.c_str()) != 0) std::perror("symlink");
         });
       },
       "its directory " + shared + " may be written by other users", false},
      {"a link in the user's own directory",
       [&] { ASSERT_EQ(symlink(victim.c_str(), store.c_str()), 0); },
       "it is a symbolic link, which is not followed", false},
      {"a directory of another user's with a store open to all",
       [&] {
         ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
         asOther([&] {
           WriteFile(store, "");
           chmod(store.c_str(), 0666);
         });
       },
       "its directory " + shared + " belongs to another user (65534)", true},
      {"another user's file in the user's own directory",
       [&] {
         WriteFile(store, "");
         ASSERT_EQ(chown(store.c_str(), 65534, 65534), 0);
       },
       "it belongs to another user (65534)", true},
  };
  const char* saved = std::getenv("WIREWATCH_REGISTRY");
  const std::string restore = saved ? saved : "";
  for (const Case& c : cases) {
    if (c.needsRoot && geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    fs::remove_all(shared);
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    WriteFile(victim, "the user's own");
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    c.plant();
    const std::string before = ReadAll(store);
    setenv("WIREWATCH_REGISTRY", store.c_str(), 1);
    EXPECT_EQ(Said(StoreFile::DefaultPath()), "wirewatch: cannot open the store " + store + ": " +
                                                  c.why + "; the program runs without it\n");
    EXPECT_EQ(ReadAll(victim), "the user's own");
    EXPECT_EQ(ReadAll(store), before) << "nothing written there";
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  }
  saved ? setenv("WIREWATCH_REGISTRY", restore.c_str(), 1) : unsetenv("WIREWATCH_REGISTRY");
}

// The disk is full before the mirror writes the cards of the running system: that is said once,
// with the store, and a failed write after it is not said again.
TEST_F(ProgramRegistryTest, AFailedMirrorWriteIsSaidOnce) {
  TempDir system("wirewatch-system");
  NetworkCardMirror::Sources sources;
  sources.system.sysClassNet = (system.path() / "net").string();
  sources.system.udevData = (system.path() / "udev").string();
  sources.networkManagerDevices = (system.path() / "nm").string();
  sources.networkManagerConnections = {};
  fs::create_directories(system.path() / "net/eth0/device");
  WriteFile(system.path() / "net/eth0/ifindex", "2\n");
  ASSERT_EQ(Said(path), "") << "a fresh store, made while there is room";
  const std::string said = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit full{512, 512};
    setrlimit(RLIMIT_FSIZE, &full);
    ::testing::internal::CaptureStderr();
    {
      ProgramRegistry registry(path, sources);
      int32_t key = 0;
      registry.RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wirewatch", 0, "", 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
    }
    return ::testing::internal::GetCapturedStderr();
  });
  const std::string begins =
      "wirewatch: cannot bring the network cards in the store " + path + " up to date: ";
  EXPECT_EQ(said.rfind(begins, 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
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

// A file system of its own for the store, a small tmpfs in a mount namespace of this process
// (a child's: the test program's mounts stay as they are), which `Fill` fills to the last byte
// and `Free` empties again.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : filler_(dir + "/filler") {
    mounted_ = unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0;
  }
  bool Mounted() const { return mounted_; }
  void Fill() const {
    const int fd = open(filler_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
  }
  void Free() const { unlink(filler_.c_str()); }

 private:
  std::string filler_;
  bool mounted_ = false;
};

// What the first card below NetworkCards holds as its ServiceName, or why there is none.
std::string FirstCardService(const std::string& path) {
  SqliteRegistry::Opened opened = SqliteRegistry::Open(path);
  if (!opened.store) return "no store: " + std::to_string(opened.error);
  int32_t key = 0;
  if (opened.store->RegOpenKeyExA(
          HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\1", 0,
          KEY_READ, &key) != 0)
    return "no card 1";
  char data[256] = {};
  uint32_t size = sizeof data - 1, type = 0;
  const int32_t rc = opened.store->RegQueryValueExA(key, "ServiceName", nullptr, &type,
                                                    reinterpret_cast<uint8_t*>(data), &size);
  opened.store->RegCloseKey(key);
  return rc == 0 ? std::string(data) : "no ServiceName: " + std::to_string(rc);
}

// A full disk is called one: when the store cannot even be made, when the start's update of the
// network cards is cut short (and the next start with room completes it), and when a later
// write fails.
TEST_F(ProgramRegistryTest, AFullDiskIsCalledOneAndAStoreLeftShortIsFilledAtTheNextStart) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  const std::vector<std::string> cards = NetworkCardMirror().Interfaces();
  const std::string said = InChild([&] {
    SmallDisk disk(dir);
    if (!disk.Mounted()) return std::string("no small disk: ") + std::strerror(errno);
    const std::string full =
        "the disk is full (no space is left on the file system of " + dir + ")";
    std::string report;
    auto check = [&](const std::string& what, const std::string& got, const std::string& expected) {
      if (got != expected) report += what + ":\n  said " + got + "  expected " + expected;
    };
    disk.Fill();
    check("a new store", Said(path),
          "wirewatch: cannot open the store " + path + ": " + full +
              "; the program runs without it\n");
    unlink(path.c_str());
    disk.Free();
    SqliteRegistry::Open(path);  // the store's tables, and no cards yet
    disk.Fill();
    check("the start's update", Said(path),
          cards.empty() ? std::string()
                        : "wirewatch: cannot bring the network cards in the store " + path +
                              " up to date: " + full +
                              "; what they lack is written at the next start with room\n");
    disk.Free();
    check("the next start with room", Said(path), "");
    if (!cards.empty()) check("the first card", FirstCardService(path) + "\n", cards[0] + "\n");
    check("a write while it runs",
          Said(path,
               [&](ProgramRegistry& registry) {
                 disk.Fill();
                 int32_t key = 0;
                 registry.RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wirewatch\\Full", 0, "", 0,
                                          KEY_ALL_ACCESS, nullptr, &key, nullptr);
                 SetDword(registry, key, 1);
               }),
          "wirewatch: cannot write the store " + path + ": " + full + "\n");
    return report;
  });
  EXPECT_EQ(said, "") << (cards.empty() ? "(no network card here to mirror)" : "");
}

// A damaged store that this user may only read is not moved aside, and the words say why. The
// store and its directory are the user's ("nobody"'s when the tests run as root).
TEST_F(ProgramRegistryTest, ADamagedStoreThatIsOnlyReadIsSaidLeftWhereItIs) {
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  }
  const std::string said = InChild([&] {
    if (!DropPrivileges()) return std::string("cannot drop privileges");
    WriteFile(path, std::string(8192, 'x'));
    chmod(path.c_str(), 0444);
    return Said(path);
  });
  EXPECT_EQ(said, "wirewatch: cannot open the store " + path +
                      ": it is damaged and is left where it is, since it cannot be written: "
                      "Permission denied; the program runs without it\n");
  EXPECT_EQ(ReadAll(path), std::string(8192, 'x'));
}

}  // namespace
