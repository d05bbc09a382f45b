// Whole store files as they may be found on disk: the schema this program makes, the rows
// anything at all (keys that loop, hang below missing keys or stand in for roots, names with
// backslashes and NULs or folded wrongly, values of any type and size, the key counter at any
// number), each file taken through what a start does with it: the store opened and checked, the
// network-card mirror brought up to date over a small system of its own, discovery reading cards
// and connections.
//
// Invariants:
//  - no crash, no hang, no memory fault (ASan, UBSan), whatever the rows;
//  - the store the start leaves behind is sound: opened again, it is used as it is (no copy is
//    moved aside), so that what the program writes never breaks the tree it relies on.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "discovery/modEnum.h"
#include "iphelper/CIpHelper.h"
#include "linux/SqliteRegistry.h"
#include "linux/mirror/ProgramRegistry.h"
#include "linux/store/StoreFile.h"
#include "runtime/RuntimeError.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxRowId = 48;

// Names that the program's own paths are made of, so that rows meet the keys it walks.
const char* const kNames[] = {"HKEY_LOCAL_MACHINE",
                              "SOFTWARE",
                              "Microsoft",
                              "Windows NT",
                              "CurrentVersion",
                              "NetworkCards",
                              "SYSTEM",
                              "CurrentControlSet",
                              "Control",
                              "Network",
                              "{4D36E972-E325-11CE-BFC1-08002BE10318}",
                              "Connection",
                              "1",
                              "2",
                              "eth0",
                              "ServiceName",
                              "Description",
                              "Name",
                              "PnpInstanceID",
                              "ShowIcon"};

FUZZ_UNTRACED std::string Fold(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

std::string Name(FuzzInput& in) {
  uint8_t pick = in.Byte();
  if (pick < 2 * std::size(kNames)) return kNames[pick % std::size(kNames)];
  return in.Text(12);
}

// The place of one run: a private directory with the store, and a system of two interfaces
// with devices for the mirror to find.
struct Place {
  fs::path dir;
  NetworkCardMirror::Sources system;

  Place() {
    // In memory where there is a place for it: every run writes and syncs files.
    std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm/" : "/tmp/") +
                          std::string("wirewatch-store-fuzz-XXXXXX");
    dir = mkdtemp(pattern.data());
    const fs::path sys = dir / "system";
    for (const char* name : {"eth0", "wlan0"}) {
      fs::create_directories(sys / "net" / name / "device");
      std::ofstream(sys / "net" / name / "ifindex") << (name[0] == 'e' ? "2\n" : "3\n");
    }
    system.system.sysClassNet = sys / "net";
    system.system.udevData = sys / "udev";
    system.networkManagerDevices = sys / "nm";
    system.networkManagerConnections = {};
  }
  ~Place() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string Store() const { return (dir / "store" / "registry.sqlite3").string(); }
};

const Place& ThePlace() {
  static const Place place;
  return place;
}

void Bind(sqlite3_stmt* stmt, int column, const std::string& text, bool asBlob) {
  if (asBlob)
    sqlite3_bind_blob(stmt, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  else
    sqlite3_bind_text(stmt, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Writes the rows that the input gives over a fresh store's, through SQLite alone.
void WriteRows(const std::string& path, FuzzInput& in) {
  sqlite3* db = nullptr;
  FUZZ_CHECK(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "%s",
             path.c_str());
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* key = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT OR REPLACE INTO keys(id, parent, name, fold, class, written) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                     -1, &key, nullptr);
  for (int rows = in.Byte() % 24; rows > 0 && !in.Empty(); --rows) {
    sqlite3_bind_int64(key, 1, 1 + in.Byte() % kMaxRowId);
    const uint8_t parent = in.Byte();
    if (parent % 9 == 0)
      sqlite3_bind_null(key, 2);
    else
      sqlite3_bind_int64(key, 2, parent % (kMaxRowId + 2));
    const std::string name = Name(in);
    const uint8_t shape = in.Byte();
    Bind(key, 3, name, shape & 1);
    Bind(key, 4, shape & 2 ? in.Text(12) : Fold(name), false);
    Bind(key, 5, shape & 4 ? in.Text(8) : std::string(), false);
    sqlite3_bind_int64(key, 6, in.Take<int64_t>());
    sqlite3_step(key);
    sqlite3_reset(key);
  }
  sqlite3_finalize(key);
  sqlite3_stmt* value = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT OR REPLACE INTO keyvalues(key, name, fold, type, data) "
                     "VALUES(?1, ?2, ?3, ?4, ?5)",
                     -1, &value, nullptr);
  for (int rows = in.Byte() % 16; rows > 0 && !in.Empty(); --rows) {
    sqlite3_bind_int64(value, 1, 1 + in.Byte() % kMaxRowId);
    const std::string name = Name(in);
    const uint8_t shape = in.Byte();
    Bind(value, 2, name, false);
    Bind(value, 3, shape & 1 ? in.Text(12) : Fold(name), false);
    sqlite3_bind_int64(value, 4, shape & 2 ? in.Take<int64_t>() : in.Byte() % 12);
    Bind(value, 5, in.Text(40), !(shape & 4));
    sqlite3_step(value);
    sqlite3_reset(value);
  }
  sqlite3_finalize(value);
  // SQLite's own row of the key table's AUTOINCREMENT counter, up to its last number.
  if (in.Byte() & 1) {
    sqlite3_stmt* sequence = nullptr;
    sqlite3_prepare_v2(db, "UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'keys'", -1, &sequence,
                       nullptr);
    sqlite3_bind_int64(sequence, 1, in.Take<int64_t>());
    sqlite3_step(sequence);
    sqlite3_finalize(sequence);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// An interface table without rows: discovery reads every card and connection and falls back.
uint32_t NoInterfaces(uint8_t* table, uint32_t* size, int32_t) {
  if (*size < 4) {
    *size = 4;
    return 122;
  }
  std::memset(table, 0, 4);
  return 0;
}

// The device restart that a connection's ShowIcon asks for finds no tool and starts nothing.
class NoSystem : public OsServices {
 public:
  std::string Environ(const std::string&) const override { return {}; }
  int32_t GetAttr(const std::string&) const override { Raise(ErrorNumber::FileNotFound); }
  std::vector<uint8_t> LoadResData(const std::string&, const std::string&) const override {
    Raise(ErrorNumber::ResourceNotFound);
  }
  int32_t OpenBinaryForWrite(const std::string&) override {
    Raise(ErrorNumber::PathFileAccessError);
  }
  void Put(int32_t, const std::vector<uint8_t>&) override {
    Raise(ErrorNumber::BadFileNameOrNumber);
  }
  void Close(int32_t) override {}
  int32_t Shell(const std::string&, int32_t) override { Raise(ErrorNumber::FileNotFound); }
};

class Label : public Control {
 public:
  std::string Caption() const override { return caption; }
  void Caption(const std::string& text) override { caption = text; }
  uint32_t ForeColor() const override { return 0; }
  void ForeColor(uint32_t) override {}
  TwipsRect Rect() const override { return {}; }
  std::string caption;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Place& place = ThePlace();
  const std::string path = place.Store();
  std::error_code ignored;
  fs::remove_all(place.dir / "store", ignored);
  fs::create_directory(place.dir / "store");
  fs::permissions(place.dir / "store", fs::perms::owner_all);
  FUZZ_CHECK(SqliteRegistry(path).OpenResult() == 0, "a fresh store at %s", path.c_str());
  FuzzInput in(data, size);
  WriteRows(path, in);

  // Notices of the damaged store go to stderr, as in the program.
  {
    auto registry = std::make_shared<ProgramRegistry>(path, place.system);
    NoSystem os;
    modEnum module(registry, os, nullptr);
    CIpHelper IpHelper(NoInterfaces, [](const std::string&, const std::string&) {});
    Label lblType;
    module.EnumNetworkConnections(IpHelper, lblType);
  }
  StoreFile::Opened again = StoreFile::Open(path);
  FUZZ_CHECK(again.error == 0 && again.movedAside.empty(),
             "the store left behind is not sound: error %d, moved to '%s'", again.error,
             again.movedAside.c_str());
  return 0;
}
