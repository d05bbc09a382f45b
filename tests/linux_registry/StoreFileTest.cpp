// The store on a file: where it lives, what survives a killed writer, two processes at once,
// and files that cannot be used.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "linux/SqliteRegistry.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/TempDir.h"

using namespace Registry;
namespace fs = std::filesystem;

namespace {

// Runs SqliteRegistry against real files, and checks both the codes its calls return and the
// bytes, modes and names left on disk. Most of the fixture's tests follow one path: a store makes
// the file and is closed by leaving its scope, the file is then changed, restricted or shared
// between processes, and a second store on the same path shows what was kept. The closing matters,
// because the bytes are read or overwritten from outside and a store must not be open across a
// fork. Checks that need another process or fewer rights run in a child, which answers through a
// pipe, an exit status or a report string.
uint32_t Mode(const std::string& path) {
  struct stat st {};
  // A failed stat is only recorded as a failure. The struct started zeroed, so the caller then
  // gets mode 0.
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  // The mask drops the file type and keeps the permission, set-id and sticky bits, so a regular
  // file made with 0600 compares equal to 0600 and not to 0100600.
  return st.st_mode & 07777;
}

// Returns the store's code unchanged and leaves the check to the caller. Several tests start `out`
// at 0x7777 to see that a failed open sets it to 0.
int32_t OpenKey(SqliteRegistry& store, const char* path, uint32_t access, int32_t* out) {
  return store.RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, out);
}

// The disposition pointer is null, so a result of 0 does not tell a newly made key from one that
// already existed. The loops that call this again on the same path rely on both counting as
// success.
int32_t CreateKey(SqliteRegistry& store, const char* path, uint32_t access, int32_t* out) {
  return store.RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, "", 0, access, nullptr, out, nullptr);
}

int32_t SetDword(SqliteRegistry& store, int32_t key, const std::string& name, uint32_t value) {
  return store.RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const uint8_t*>(&value), sizeof value);
}

// The value's data as a DWORD, or -1 when it cannot be read.
int64_t GetDword(SqliteRegistry& store, int32_t key, const std::string& name) {
  // The size goes in as the room available and comes back as the length of the data, which is why
  // it is compared with 4 afterwards: a value of another length is no DWORD.
  uint32_t value = 0, size = sizeof value;
  int32_t rc = store.RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                      reinterpret_cast<uint8_t*>(&value), &size);
  return rc == ERROR_SUCCESS && size == 4 ? value : -1;
}

// Fills a store with enough data for several database pages.
void Fill(const std::string& path, int values) {
  // The store is local, so it is closed when Fill returns and the caller can read or change the
  // file. A failed ASSERT leaves Fill alone, not the test that called it.
  SqliteRegistry store(path);
  ASSERT_EQ(store.OpenResult(), 0);
  int32_t key = 0;
  ASSERT_EQ(CreateKey(store, "SOFTWARE\\Fill", KEY_ALL_ACCESS, &key), 0);
  for (int i = 0; i < values; ++i) ASSERT_EQ(SetDword(store, key, "v" + std::to_string(i), i), 0);
}

// GoogleTest builds a new fixture for each test, so no test sees another's files. The order of the
// members matters: `dir` is built from `temp` and `path` from `dir`, and members are initialised
// in the order they are declared.
class StoreFileTest : public ::testing::Test {
 protected:
  TempDir temp{"wirewatch-registry"};
  std::string dir = temp.path().string();
  std::string path = dir + "/registry.sqlite3";
};

TEST_F(StoreFileTest, PersistsAcrossReopenInAPrivateFile) {
  // Neither `data` nor `wirewatch` exists yet, so opening the store has to make both directories
  // as well as the file. The modes checked below cover all three.
  std::string nested = dir + "/data/wirewatch/registry.sqlite3";
  {
    SqliteRegistry store(nested);
    ASSERT_EQ(store.OpenResult(), 0);
    EXPECT_FALSE(store.ReadOnly());
    int32_t key = 0;
    ASSERT_EQ(CreateKey(store, "SOFTWARE\\Kept", KEY_ALL_ACCESS, &key), 0);
    ASSERT_EQ(SetDword(store, key, "ShowIcon", 7), 0);
  }
  EXPECT_EQ(Mode(nested), 0600u);
  EXPECT_EQ(Mode(dir + "/data"), 0700u);
  EXPECT_EQ(Mode(dir + "/data/wirewatch"), 0700u);

  SqliteRegistry store(nested);
  ASSERT_EQ(store.OpenResult(), 0);
  int32_t key = 0;
  // The key was made as SOFTWARE\Kept and its value as ShowIcon. Asking in lower case shows that
  // names are matched without regard to case after a reopen too.
  ASSERT_EQ(OpenKey(store, "software\\kept", KEY_READ, &key), 0);
  EXPECT_EQ(GetDword(store, key, "showicon"), 7);
}

// The rule tested is that once RegSetValueExA has returned 0, the value outlives the process. The
// child reports each number through a pipe after its write succeeded, the parent kills it at an
// arbitrary moment, then looks up every number that arrived. A value stored but not yet reported
// may be there or not, and is not checked.
TEST_F(StoreFileTest, AValueReportedWrittenSurvivesSigkillOfTheWriter) {
  {
    SqliteRegistry store(path);
    int32_t key = 0;
    ASSERT_EQ(CreateKey(store, "SOFTWARE\\Killed", KEY_ALL_ACCESS, &key), 0);
  }
  // The fixed seed gives the same series of delays in each run, though where the kill lands in the
  // writer's work still varies.
  std::mt19937 random(12345);
  for (int round = 0; round < 25; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      // The child leaves only through _exit or the signal, so it never returns into the test
      // runner it was forked with. The codes 1, 2 and 3 tell which step failed, and the parent
      // prints them if the writer ended by itself.
      close(fds[0]);
      SqliteRegistry store(path);
      int32_t key = 0;
      if (CreateKey(store, "SOFTWARE\\Killed", KEY_ALL_ACCESS, &key) != 0) _exit(1);
      // Each round has its own range of numbers: round 3 starts at 300000. A value left by an
      // earlier round therefore cannot stand in for one that this round lost.
      for (uint32_t i = round * 100000u;; ++i) {
        if (SetDword(store, key, "v" + std::to_string(i), i) != 0) _exit(2);
        // The report must come after the successful set, or the parent would expect values that
        // were never promised. Four bytes are far below PIPE_BUF, so a number is written to the
        // pipe whole or not at all, even when the kill comes here.
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    }
    // The parent has to give up its own write end. Otherwise the read loop below would never meet
    // the end of the pipe and would block once the reports ran out.
    close(fds[1]);
    // The delay is 0 to 39999 microseconds, so a kill can fall while the child is still opening
    // the store as well as in the middle of its writes.
    usleep(static_cast<useconds_t>(random() % 40000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
    std::vector<uint32_t> reported;
    // The reports are read after the writer is dead, from what the pipe still holds. A pipe that
    // fills up only makes the writer wait in write() until the signal comes.
    for (uint32_t i; read(fds[0], &i, sizeof i) == sizeof i;) reported.push_back(i);
    close(fds[0]);

    SqliteRegistry store(path);
    ASSERT_EQ(store.OpenResult(), 0) << "round " << round;
    int32_t key = 0;
    ASSERT_EQ(OpenKey(store, "SOFTWARE\\Killed", KEY_READ, &key), 0) << "round " << round;
    for (uint32_t i : reported)
      ASSERT_EQ(GetDword(store, key, "v" + std::to_string(i)), i) << "round " << round;
  }
}

TEST_F(StoreFileTest, TwoProcessesShareOneStore) {
  constexpr int kValues = 200;
  // Runs in each child and counts the calls that failed instead of asserting, since a failed
  // assertion in a forked process would not reach the parent's results. One key belongs to the
  // writer alone and the other is written by both, under names such as First0 and Second0 that
  // cannot collide.
  auto writer = [&](const std::string& own) {
    SqliteRegistry store(path);
    int32_t mine = 0, shared = 0;
    int failures = store.OpenResult() != 0;
    failures += CreateKey(store, ("SOFTWARE\\" + own).c_str(), KEY_ALL_ACCESS, &mine) != 0;
    failures += CreateKey(store, "SOFTWARE\\Shared", KEY_ALL_ACCESS, &shared) != 0;
    for (int i = 0; i < kValues; ++i) {
      failures += SetDword(store, mine, "v" + std::to_string(i), i) != 0;
      failures += SetDword(store, shared, own + std::to_string(i), i) != 0;
    }
    return failures;
  };
  pid_t children[2];
  const std::string names[2] = {"First", "Second"};
  for (int c = 0; c < 2; ++c) {
    // The parent has no store open here, so each child makes its own connection. SQLite
    // connections must not be carried across a fork.
    children[c] = fork();
    // An exit status keeps only eight bits. Up to 403 calls can fail, and 256 failures would read
    // as 0, so the count is capped at 100.
    if (children[c] == 0) _exit(std::min(writer(names[c]), 100));
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed calls: " << status;
  }
  SqliteRegistry store(path);
  ASSERT_EQ(store.OpenResult(), 0);
  int32_t shared = 0;
  ASSERT_EQ(OpenKey(store, "SOFTWARE\\Shared", KEY_READ, &shared), 0);
  for (const std::string& name : names) {
    int32_t mine = 0;
    ASSERT_EQ(OpenKey(store, ("SOFTWARE\\" + name).c_str(), KEY_READ, &mine), 0);
    for (int i = 0; i < kValues; ++i) {
      EXPECT_EQ(GetDword(store, mine, "v" + std::to_string(i)), i) << name;
      EXPECT_EQ(GetDword(store, shared, name + std::to_string(i)), i) << name;
    }
  }
}

TEST_F(StoreFileTest, ADamagedFileIsMovedAsideAndAFreshStoreBeginsAtOnce) {
  Fill(path, 400);
  const std::string valid = ReadAll(path);
  // The cases below cut and overwrite at offsets up to 8192. The size check makes sure that real
  // content lies beyond them, so that each case does damage the file.
  ASSERT_GT(valid.size(), 16384u);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a database", std::string(8192, 'x')},
      {"truncated to its header", valid.substr(0, 100)},
      {"truncated to half", valid.substr(0, valid.size() / 2)},
      {"a page overwritten",
       valid.substr(0, 4096) + std::string(4096, '\xff') + valid.substr(8192)},
  };
  // Each round overwrites the fresh store that the round before left at the same path. The first
  // scope checks that the damaged file was replaced within the same open, the second that the
  // replacement is itself accepted afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    {
      SqliteRegistry store(path);
      EXPECT_EQ(store.OpenResult(), 0);
      int32_t key = 0x7777;
      EXPECT_EQ(OpenKey(store, "SOFTWARE\\Fill", KEY_READ, &key), ERROR_FILE_NOT_FOUND)
          << "the fresh store holds nothing of the damaged one";
      ASSERT_EQ(CreateKey(store, "SOFTWARE\\Fresh", KEY_ALL_ACCESS, &key), 0);
      EXPECT_EQ(SetDword(store, key, "Kept", 7), 0);
      const std::string& aside = store.MovedAsidePath();
      // rfind with position 0 can match only at the start, so a result of 0 means that the path
      // begins with this prefix.
      EXPECT_EQ(aside.rfind(path + ".corrupt-", 0), 0u) << aside;
      EXPECT_EQ(ReadAll(aside), c.bytes) << "kept as it was";
      fs::remove(aside);
    }
    SqliteRegistry next(path);
    int32_t key = 0;
    EXPECT_EQ(OpenKey(next, "SOFTWARE\\Fresh", KEY_READ, &key), 0) << "the fresh store is kept";
    EXPECT_EQ(GetDword(next, key, "Kept"), 7);
    // An empty path means that this open moved nothing aside, so the store made in the scope above
    // passed the checks.
    EXPECT_EQ(next.MovedAsidePath(), "");
  }
}

// Rows that SQLite's own check passes but that break what the walks over the keys rely on: the
// file counts as damaged before anything reads or deletes a key in it, and is kept whole.
TEST_F(StoreFileTest, AStoreWhoseRowsBreakTheTreeIsDamagedAndKeptWhole) {
  // The id is looked up when the statement runs, so the cases do not depend on which number the
  // key named 1 was given.
  const char* card = "(SELECT id FROM keys WHERE name = '1')";
  // Each statement leaves a readable database with content the store must refuse: loops, missing
  // or mistyped parents, names that do not fit their `fold`, values without a key, and oversized
  // types or data. In the second case NetworkCards becomes a child of its own child, so a walk up
  // from either never ends. The trigger puts back each key that is deleted. The last statement
  // builds a chain 600 keys deep: id 1001 lies under 3, 1002 under 1001, and so on to 1600.
  const std::string cases[] = {
      // a root below a card of its own tree: the loop that once took every start down
      std::string("UPDATE keys SET parent = ") + card + " WHERE id = 3",
      std::string("UPDATE keys SET parent = ") + card + " WHERE name = 'NetworkCards'",
      "UPDATE keys SET parent = 9999 WHERE name = '1'",
      "UPDATE keys SET parent = NULL WHERE name = '1'",
      "UPDATE keys SET parent = 'text' WHERE name = '1'",
      "UPDATE keys SET name = 'a\\b', fold = 'A\\B' WHERE name = '1'",
      "UPDATE keys SET name = CAST(x'610062' AS TEXT), fold = CAST(x'410042' AS TEXT) "
      "WHERE name = '1'",
      "UPDATE keys SET name = '', fold = '' WHERE name = '1'",
      "UPDATE keys SET fold = 'other' WHERE name = '1'",
      "UPDATE keys SET name = x'31' WHERE name = '1'",
      "DELETE FROM keys WHERE id = 1",
      "INSERT INTO keyvalues(key, name, fold, type, data) VALUES(9999, 'v', 'V', 1, x'00')",
      std::string("INSERT INTO keyvalues(key, name, fold, type, data) VALUES(") + card +
          ", 'v', 'V', 1099511627776, x'00')",
      std::string("INSERT INTO keyvalues(key, name, fold, type, data) VALUES(") + card +
          ", 'v', 'V', 3, zeroblob(1100000))",
      "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'keys'",
      "UPDATE keys SET id = 9223372036854775807 WHERE name = '1'",
      "CREATE TRIGGER keep AFTER DELETE ON keys BEGIN INSERT INTO keys(parent, name, fold) "
      "VALUES(old.parent, old.name, old.fold); END",
      "WITH RECURSIVE deep(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM deep WHERE n < 600) "
      "INSERT INTO keys(id, parent, name, fold) SELECT 1000 + n, CASE n WHEN 1 THEN 3 ELSE "
      "999 + n END, 'k', 'K' FROM deep",
  };
  for (const std::string& sql : cases) {
    SCOPED_TRACE(sql);
    fs::remove(path);
    {
      SqliteRegistry store(path);
      int32_t key = 0;
      ASSERT_EQ(CreateKey(store, "SOFTWARE\\Microsoft\\NetworkCards\\1", KEY_ALL_ACCESS, &key), 0);
      ASSERT_EQ(SetDword(store, key, "Kept", 1), 0);
    }
    sqlite3* db = nullptr;
    // The change goes through a plain SQLite connection, past the store's own rules, and is closed
    // before the bytes are read for the later comparison.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    const std::string before = ReadAll(path);
    SqliteRegistry store(path);
    EXPECT_EQ(store.OpenResult(), 0);
    // This has to hold before the next check, which reads the file at that path.
    ASSERT_NE(store.MovedAsidePath(), "");
    EXPECT_EQ(ReadAll(store.MovedAsidePath()), before) << "nothing deleted from it";
    int32_t key = 0;
    EXPECT_EQ(OpenKey(store, "SOFTWARE\\Microsoft", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  }
}

// Copies pile up where a store keeps being damaged: the three this program made last stay, with
// their journals, whatever times the names around them carry (a clock that once ran ahead), and
// nothing it did not make is touched, a file put in place of one of its copies included.
TEST_F(StoreFileTest, TheNewestThreeCopiesItMadeAreKeptAndNothingElse) {
  const std::string planted[] = {
      "registry.sqlite3.corrupt-29990101T000000Z",
      "registry.sqlite3.corrupt-29990101T000000Z-journal",
      "registry.sqlite3.corrupt-29990102T000000Z",
      "registry.sqlite3.corrupt-29990103T000000Z-2",
      "registry.sqlite3.corrupt-20200101T000000Z",
      "other.sqlite3.corrupt-20200101T000000Z",
  };
  for (const std::string& name : planted) WriteFile(dir + "/" + name, "not made here");
  WriteFile(dir + "/victim", "the user's own");
  // The link carries the oldest date among the matching names, which makes it the first to go if
  // copies were chosen by name. Reading through it at the end shows that both the link and its
  // target are still there.
  ASSERT_EQ(symlink("victim", (dir + "/registry.sqlite3.corrupt-20000101T000000Z").c_str()), 0);
  // Each damaged file its own bytes: a copy's name is free again once it is removed.
  auto damaged = [](int i) { return std::string(8192, static_cast<char>('a' + i)); };
  std::vector<std::string> made;
  // Six copies are made. The first is swapped for another file, so it no longer counts as a copy.
  // Of the other five, copies 3, 4 and 5 stay, and copies 1 and 2 go together with their journals.
  for (int i = 0; i < 6; ++i) {
    WriteFile(path, damaged(i));
    SqliteRegistry store(path);
    ASSERT_EQ(store.OpenResult(), 0);
    made.push_back(store.MovedAsidePath());
    ASSERT_TRUE(fs::is_regular_file(made.back())) << "the copy just made is kept: " << made.back();
    WriteFile(made.back() + "-journal", "its journal");
    if (i == 0) {
      fs::remove(made[0]);
      WriteFile(made[0], "put in its place");
    }
  }
  EXPECT_EQ(ReadAll(made[0]), "put in its place");
  EXPECT_TRUE(fs::exists(made[0] + "-journal")) << "its copy is gone, its journal is the user's";
  std::multiset<std::string> contents;
  // Contents are compared because a later copy may have taken the name of a removed one, so a file
  // at made[1] proves nothing. The fill bytes, 'a' for the first copy to 'f' for the sixth,
  // identify each copy.
  for (const auto& entry : fs::directory_iterator(dir)) contents.insert(ReadAll(entry.path()));
  for (int i = 1; i < 3; ++i) EXPECT_EQ(contents.count(damaged(i)), 0u) << made[i];
  // Six journals were written and those of copies 1 and 2 were removed with them, which leaves 4.
  EXPECT_EQ(contents.count("its journal"), 4u) << "of the three kept and the file in its place";
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(ReadAll(made[i]), damaged(i)) << made[i];
    EXPECT_EQ(ReadAll(made[i] + "-journal"), "its journal") << made[i];
  }
  for (const std::string& name : planted) EXPECT_EQ(ReadAll(dir + "/" + name), "not made here");
  EXPECT_EQ(ReadAll(dir + "/registry.sqlite3.corrupt-20000101T000000Z"), "the user's own");
}

// A sound SQLite database with someone else's tables is not a damaged store. It gives ERROR_BADDB,
// is not moved aside and keeps its bytes, whereas damage leads to a fresh store in its place.
TEST_F(StoreFileTest, AnotherProgramsDatabaseIsLeftAlone) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string before = ReadAll(path);

  SqliteRegistry store(path);
  EXPECT_EQ(store.OpenResult(), SqliteRegistry::ERROR_BADDB);
  EXPECT_EQ(store.MovedAsidePath(), "");
  EXPECT_EQ(ReadAll(path), before);
}

TEST_F(StoreFileTest, APlaceWhereNoFileCanBeMadeFailsOpens) {
  WriteFile(dir + "/plain", "a file, not a directory");
  fs::create_directory(dir + "/directory");
  const std::string paths[] = {dir + "/plain/wirewatch/registry.sqlite3", dir + "/directory", ""};
  for (const std::string& where : paths) {
    SqliteRegistry store(where);
    EXPECT_NE(store.OpenResult(), 0) << where;
    int32_t out = 0x7777;
    // A store that could not open still takes calls and answers each open with the code it failed
    // with, so callers get the cause and not a generic error.
    EXPECT_EQ(OpenKey(store, "SOFTWARE", KEY_READ, &out), store.OpenResult()) << where;
    EXPECT_EQ(out, 0) << where;
  }
  EXPECT_EQ(ReadAll(dir + "/plain"), "a file, not a directory");
}

TEST_F(StoreFileTest, TheFactoryGivesTheStoreOrTheCodeWhyNot) {
  Fill(path, 1);
  const std::string damaged = dir + "/damaged.sqlite3";
  WriteFile(damaged, std::string(8192, 'x'));
  const std::string foreign = dir + "/foreign.sqlite3";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  fs::create_directory(dir + "/directory");
  // A damaged file counts as success, because a fresh store takes its place, and only `movedAside`
  // tells the caller about it. A foreign database and a directory give a code and no store.
  struct Case {
    std::string path;
    int32_t error;
    bool movedAside;
  } cases[] = {
      {path, ERROR_SUCCESS, false},
      {":memory:", ERROR_SUCCESS, false},
      {damaged, ERROR_SUCCESS, true},
      {foreign, SqliteRegistry::ERROR_BADDB, false},
      {dir + "/directory", SqliteRegistry::ERROR_REGISTRY_IO_FAILED, false},
  };
  for (const Case& c : cases) {
    SqliteRegistry::Opened opened = SqliteRegistry::Open(c.path);
    EXPECT_EQ(opened.error, c.error) << c.path;
    // The pointer is null exactly when there is an error. This differs from the constructor, which
    // yields an object that carries its failure in OpenResult.
    EXPECT_EQ(opened.store != nullptr, c.error == ERROR_SUCCESS) << c.path;
    EXPECT_EQ(opened.movedAside.rfind(c.path + ".corrupt-", 0) == 0, c.movedAside)
        << c.path << ": " << opened.movedAside;
  }
}

TEST(RefusingStore, AnswersItsCodeAndClosesRoots) {
  std::unique_ptr<SqliteRegistry> store =
      SqliteRegistry::Refusing(SqliteRegistry::ERROR_REGISTRY_CORRUPT);
  int32_t out = 0x7777;
  EXPECT_EQ(OpenKey(*store, "SOFTWARE", KEY_READ, &out), SqliteRegistry::ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(CreateKey(*store, "SOFTWARE", KEY_ALL_ACCESS, &out),
            SqliteRegistry::ERROR_REGISTRY_CORRUPT);
  // The predefined root is used as the key, so the answer comes from the refusal and not from a
  // handle that was never opened.
  EXPECT_EQ(SetDword(*store, HKEY_LOCAL_MACHINE, "V", 1), SqliteRegistry::ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(store->RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  // 0x40 is neither a root nor a handle this store gave out. Closing is judged by the handle alone
  // and does not return the refusal code.
  EXPECT_EQ(store->RegCloseKey(0x40), ERROR_INVALID_HANDLE);
  EXPECT_EQ(store->OpenResult(), SqliteRegistry::ERROR_REGISTRY_CORRUPT);
}

// What a user without write rights sees of a store: reads work, write access is denied.
std::string ReadOnlyReport(const std::string& path) {
  // This must come before the store is opened, since the rights are tested at that point. The
  // function is run through InChild so that the test process keeps its own rights.
  if (!DropPrivileges()) return "cannot drop privileges";
  SqliteRegistry store(path);
  int32_t all = 0x7777, read = 0, created = 0;
  std::ostringstream out;
  out << "result=" << store.OpenResult() << " readonly=" << store.ReadOnly();
  // `all` is printed after the call has set it, because C++17 evaluates the operands of << from
  // left to right. The expected text 5/0 means access denied and the handle cleared.
  out << " open-all=" << OpenKey(store, "SOFTWARE\\Cards", KEY_ALL_ACCESS, &all) << "/" << all;
  out << " open-read=" << OpenKey(store, "SOFTWARE\\Cards", KEY_READ, &read);
  out << " query=" << GetDword(store, read, "ShowIcon");
  out << " create-existing=" << CreateKey(store, "SOFTWARE\\Cards", KEY_READ, &created);
  out << " create-new=" << CreateKey(store, "SOFTWARE\\New", KEY_READ, &created);
  out << " set=" << SetDword(store, HKEY_LOCAL_MACHINE, "V", 1);
  out << " delete-value=" << store.RegDeleteValueA(read, "ShowIcon");
  out << " delete-key=" << store.RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Cards");
  return out.str();
}

TEST_F(StoreFileTest, AStoreTheUserCannotWriteIsReadOnly) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    // The two cases block writing in different ways. With mode 0444 the file itself refuses, while
    // with mode 0555 on the directory the file could be written but SQLite cannot create the
    // journal it needs beside it.
    std::function<int()> restrict;  // 0 when done
  } cases[] = {
      {"file not writable", [&] { return chmod(path.c_str(), 0444); }},
      {"directory not writable, so no journal", [&] { return chmod(dir.c_str(), 0555); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    {
      SqliteRegistry store(path);
      int32_t key = 0;
      ASSERT_EQ(CreateKey(store, "SOFTWARE\\Cards", KEY_ALL_ACCESS, &key), 0);
      ASSERT_EQ(SetDword(store, key, "ShowIcon", 1), 0);
    }
    // The place stays the reader's own: as root, the files become those of "nobody", who reads.
    if (root) {
      ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    // The restriction comes after the store has been filled and closed, and after any change of
    // owner, so the setup itself is not hindered by it.
    ASSERT_EQ(c.restrict(), 0);
    const std::string before = ReadAll(path);
    std::string report = InChild([&] { return ReadOnlyReport(path); });
    // The directory is made writable again before the report is judged, because a skip or a failed
    // check leaves the test at once, and the next round has to remove the file from this
    // directory.
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    if (root) {
      ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
    }
    if (report == "cannot drop privileges") GTEST_SKIP() << report;
    EXPECT_EQ(report,
              "result=0 readonly=1 open-all=5/0 open-read=0 query=1 create-existing=0 "
              "create-new=5 set=5 delete-value=5 delete-key=5");
    EXPECT_EQ(ReadAll(path), before);
  }
}

TEST_F(StoreFileTest, NoRightsToTheDirectoryOrTheFileFailsOpensWith5) {
  Fill(path, 1);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  // As root, the file stays root's and 0600 shuts out the user that the child becomes. Without
  // root the reader is the file's owner, so it takes mode 0 to keep it out.
  ASSERT_EQ(chmod(path.c_str(), geteuid() == 0 ? 0600 : 0), 0);
  std::string report = InChild([&] {
    if (!DropPrivileges()) return std::string("cannot drop privileges");
    SqliteRegistry unreadable(path);
    SqliteRegistry uncreatable(dir + "/wirewatch/registry.sqlite3");
    return std::to_string(unreadable.OpenResult()) + " " + std::to_string(uncreatable.OpenResult());
  });
  if (report == "cannot drop privileges") GTEST_SKIP() << report;
  EXPECT_EQ(report, "5 5");
  EXPECT_FALSE(fs::exists(dir + "/wirewatch"));
}

// The order is WIREWATCH_REGISTRY as the whole path, then XDG_DATA_HOME, then .local/share under
// HOME. A relative XDG_DATA_HOME is passed over, so the last case ends up under /home/u.
TEST(StoreDefaultPath, FollowsTheEnvironment) {
  struct Case {
    const char* registry;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/custom/store.db", "/xdg", "/home/u", "/custom/store.db"},
      {nullptr, "/xdg", "/home/u", "/xdg/wirewatch/registry.sqlite3"},
      {"", nullptr, "/home/u", "/home/u/.local/share/wirewatch/registry.sqlite3"},
      {nullptr, "relative/ignored", "/home/u", "/home/u/.local/share/wirewatch/registry.sqlite3"},
  };
  const char* names[] = {"WIREWATCH_REGISTRY", "XDG_DATA_HOME", "HOME"};
  // The values are copied into strings because the pointers from getenv may not survive the setenv
  // and unsetenv calls that follow.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : names)
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
  auto set = [](const char* name, const char* value) {
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Case& c : cases) {
    set("WIREWATCH_REGISTRY", c.registry);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    // EXPECT and not ASSERT, so that a mismatch does not skip the restoring below and leave later
    // tests with a changed HOME.
    EXPECT_EQ(SqliteRegistry::DefaultPath(), c.expected)
        << (c.registry ? c.registry : "-") << " " << (c.xdg ? c.xdg : "-");
  }
  // Everything is unset first and only the saved names are set again, so a variable that was
  // absent before the test is absent after it.
  for (const char* name : names) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
