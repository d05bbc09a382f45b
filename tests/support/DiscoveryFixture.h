/*
 * Runs network discovery against an in-memory registry, a scripted environment and interface
 * table, and real files in a temporary directory. A test first fills the registry and the table
 * through the fixture's helpers, then calls Discover, which returns the caption that discovery
 * left on the label. The registry and the OS services write to one shared event list, so a test
 * can check the order of opens, value writes, file writes and process starts across both. Discover
 * empties that list first, so afterwards it holds the run's events and not those of the
 * preparation.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/modEnum.h"
#include "linux/SqliteRegistry.h"
#include "linux/system/LinuxOsServices.h"
#include "platform/RegistryPaths.h"
#include "runtime/Text.h"
#include "support/FakeLabel.h"
#include "support/Files.h"
#include "support/IfTableBuilder.h"
#include "support/TempDir.h"

namespace discovery_test {

namespace fs = std::filesystem;

inline const std::string kCards = RegistryPaths::kNetworkCards;
inline const std::string kClass = RegistryPaths::kNetworkClass;

// The in-memory store, with a log of every write and of every open of a key, the handles still
// open, and opens of the keys in `denied` refused as for a user without the rights.
class RecordingRegistry : public SqliteRegistry {
 public:
  // Keeps a reference to the list, which must outlive the registry.
  explicit RecordingRegistry(std::vector<std::string>& events)
      : SqliteRegistry(":memory:"), events_(events) {}

  // The open is logged before the check, so a refused one also appears in the events. A refused
  // open leaves phkResult untouched and adds no handle to the open ones.
  int32_t RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t ulOptions, uint32_t samDesired,
                        int32_t* phkResult) override {
    events_.push_back(std::string("open ") + lpSubKey);
    for (const std::string& key : denied)
      if (EqualsIgnoreCase(key, lpSubKey)) return Registry::ERROR_ACCESS_DENIED;
    int32_t rc = SqliteRegistry::RegOpenKeyExA(hKey, lpSubKey, ulOptions, samDesired, phkResult);
    if (rc == Registry::ERROR_SUCCESS) open_.insert(*phkResult);
    return rc;
  }
  int32_t RegSetValueExA(int32_t hKey, const char* lpValueName, uint32_t Reserved, uint32_t dwType,
                         const uint8_t* lpData, uint32_t cbData) override {
    events_.push_back(std::string("set ") + lpValueName);
    return SqliteRegistry::RegSetValueExA(hKey, lpValueName, Reserved, dwType, lpData, cbData);
  }
  // Creation adds no event of its own here and does not consult `denied`, so a test can still
  // prepare a key whose opening is refused. The handle counts as open until RegCloseKey, just like
  // one from RegOpenKeyExA.
  int32_t RegCreateKeyExA(int32_t hKey, const char* lpSubKey, uint32_t Reserved,
                          const char* lpClass, uint32_t dwOptions, uint32_t samDesired,
                          const void* lpSecurityAttributes, int32_t* phkResult,
                          uint32_t* lpdwDisposition) override {
    int32_t rc =
        SqliteRegistry::RegCreateKeyExA(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
                                        lpSecurityAttributes, phkResult, lpdwDisposition);
    if (rc == Registry::ERROR_SUCCESS) open_.insert(*phkResult);
    return rc;
  }
  int32_t RegCloseKey(int32_t hKey) override {
    open_.erase(hKey);
    return SqliteRegistry::RegCloseKey(hKey);
  }

  // The handles opened or created and not closed yet.
  std::set<int32_t> OpenHandles() const { return open_; }

  // Compared, ignoring case, with the whole subkey path given to the open; the parent handle plays
  // no part.
  std::vector<std::string> denied;

 private:
  std::vector<std::string>& events_;
  std::set<int32_t> open_;
};

// The real file services under a scripted environment; process starts are only recorded.
class FakeOs : public OsServices {
 public:
  explicit FakeOs(std::vector<std::string>& events) : events_(events) {}

  // A variable missing from `env` reads as an empty string, never as the value in the test
  // process's own environment.
  std::string Environ(const std::string& name) const override {
    events_.push_back("env " + name);
    auto found = env.find(name);
    return found == env.end() ? "" : found->second;
  }
  // Paths go to `attrPaths` rather than the event list, so attribute checks do not show up among
  // the events.
  int32_t GetAttr(const std::string& path) const override {
    attrPaths.push_back(path);
    return real.GetAttr(path);
  }
  std::vector<uint8_t> LoadResData(const std::string& name,
                                   const std::string& type) const override {
    return real.LoadResData(name, type);
  }
  // The event carries the path as the caller gave it, and the file is really opened. Its place in
  // the list shows whether a file was written before a command was started.
  int32_t OpenBinaryForWrite(const std::string& path) override {
    events_.push_back("write " + path);
    return real.OpenBinaryForWrite(path);
  }
  void Put(int32_t fileNumber, const std::vector<uint8_t>& data) override {
    real.Put(fileNumber, data);
  }
  void Close(int32_t fileNumber) override { real.Close(fileNumber); }
  // Nothing is started: the command line is kept and a fixed nonzero number stands in for the
  // process id. A window style other than hidden fails the test without stopping it.
  int32_t Shell(const std::string& commandLine, int32_t windowStyle) override {
    events_.push_back("shell " + commandLine);
    shells.push_back(commandLine);
    EXPECT_EQ(windowStyle, ShellWindowStyles::vbHide);
    return 4242;
  }

  std::map<std::string, std::string> env;
  mutable std::vector<std::string> attrPaths;
  std::vector<std::string> shells;
  LinuxOsServices real;

 private:
  std::vector<std::string>& events_;
};

inline IfRow Interface(std::string descr, uint32_t operStatus, uint32_t speed) {
  IfRow row;
  row.descr = std::move(descr);
  row.operStatus = operStatus;
  row.speed = speed;
  return row;
}

// Turns "/tmp/a" into "\tmp\a".
inline std::string WindowsStyle(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class DiscoveryTest : public ::testing::Test {
 protected:
  // Points windir at the temporary directory in backslash form, so paths built from it stay inside
  // that directory. The system32 directory exists from the start, but is empty.
  void SetUp() override {
    fs::create_directories(dir / "system32");
    os.env["windir"] = WindowsStyle(dir.string());
  }

  void Table(const std::vector<IfRow>& rows) { table.sequence = {IfTableBuilder::Build(rows)}; }
  // The speeds of the platform's counter read, by interface index; none: no counter read.
  std::map<uint32_t, uint64_t> linkSpeeds;

  // Runs discovery with the module's one object, as the program does at every start.
  std::string Discover() {
    // The object is made at the first call and kept, so a second Discover in one test runs with
    // whatever state the first left in it. `shells` and `attrPaths` also grow across calls, unlike
    // the events.
    if (!module) module = std::make_unique<modEnum>(store, os, nullptr);
    ReadIfCountersFn counters;
    // With no speeds the function stays empty, which is how the helper is told that there is no
    // counter read. Otherwise each entry becomes a row whose index also serves as its link.
    if (!linkSpeeds.empty())
      counters = [this](IfCounterTable& t) {
        t.rows.clear();
        for (const auto& [index, speed] : linkSpeeds)
          t.rows.push_back({.index = index, .link = index, .speed = speed});
        return IfTable::NO_ERROR;
      };
    CIpHelper IpHelper([this](uint8_t* p, uint32_t* s, int32_t o) { return table(p, s, o); },
                       counters, [](const std::string&, const std::string&) {});
    events.clear();
    lblType.caption.clear();
    module->EnumNetworkConnections(IpHelper, lblType);
    return lblType.caption;
  }

  // Opens the key under HKEY_LOCAL_MACHINE, creating it when it is missing. The caller must close
  // the handle, or it stays in OpenHandles.
  int32_t Key(const std::string& path) {
    int32_t h = 0;
    uint32_t disposition = 0;
    EXPECT_EQ(store->RegCreateKeyExA(Registry::HKEY_LOCAL_MACHINE, path.c_str(), 0, "", 0,
                                     Registry::KEY_ALL_ACCESS, nullptr, &h, &disposition),
              0)
        << path;
    return h;
  }
  // The stored size includes the terminating NUL, as is usual for REG_SZ: "eth0" takes 5 bytes.
  void SetString(const std::string& path, const std::string& name, const std::string& value) {
    int32_t h = Key(path);
    store->RegSetValueExA(h, name.c_str(), 0, Registry::REG_SZ,
                          reinterpret_cast<const uint8_t*>(value.c_str()),
                          static_cast<uint32_t>(value.size() + 1));
    store->RegCloseKey(h);
  }
  void SetDword(const std::string& path, const std::string& name, uint32_t value) {
    int32_t h = Key(path);
    store->RegSetValueExA(h, name.c_str(), 0, Registry::REG_DWORD,
                          reinterpret_cast<const uint8_t*>(&value), 4);
    store->RegCloseKey(h);
  }
  // The value's type and bytes, or nothing when it is missing.
  std::optional<std::pair<uint32_t, std::vector<uint8_t>>> Value(const std::string& path,
                                                                 const std::string& name) {
    // Key creates what it does not find, so even looking up a missing value leaves its key behind.
    int32_t h = Key(path);
    uint32_t type = 0;
    std::vector<uint8_t> data(64);
    // In: the room in the buffer. Out: the size of the value, to which the data is then cut.
    uint32_t size = 64;
    int32_t rc = store->RegQueryValueExA(h, name.c_str(), nullptr, &type, data.data(), &size);
    store->RegCloseKey(h);
    if (rc != 0) return std::nullopt;
    data.resize(size);
    return std::pair{type, data};
  }

  void AddCard(const std::string& number, const std::string& service,
               const std::string& description) {
    SetString(kCards + "\\" + number, "ServiceName", service);
    SetString(kCards + "\\" + number, "Description", description);
  }
  std::string Connection(const std::string& service) {
    return kClass + "\\" + service + "\\Connection";
  }
  // Without `showIcon` the value is not written at all, which lets a test tell a missing ShowIcon
  // from one that is 0.
  void AddConnection(const std::string& service, const std::string& name, const std::string& pnp,
                     std::optional<uint32_t> showIcon = std::nullopt) {
    SetString(Connection(service), "Name", name);
    SetString(Connection(service), "PnpInstanceID", pnp);
    if (showIcon) SetDword(Connection(service), "ShowIcon", *showIcon);
  }
  // A card and its connection in one.
  void AddNetwork(const std::string& number, const std::string& description,
                  const std::string& name, std::optional<uint32_t> showIcon = std::nullopt) {
    // Number "3" gives service "svc3" and PnP id "NET\svc3", so one number ties the card to its
    // connection.
    std::string service = "svc" + number;
    AddCard(number, service, description);
    AddConnection(service, name, "NET\\" + service, showIcon);
  }
  // Gives nothing when the value is missing, is not a REG_DWORD or is not 4 bytes long, so a
  // result of 0 means a stored 0.
  std::optional<uint32_t> ShowIcon(const std::string& service) {
    auto v = Value(Connection(service), "ShowIcon");
    if (!v || v->first != Registry::REG_DWORD || v->second.size() != 4) return std::nullopt;
    uint32_t n;
    std::memcpy(&n, v->second.data(), 4);
    return n;
  }
  // Only the path; the file exists once a test or discovery puts it there.
  fs::path Tool() const { return dir / "system32" / "devcon.exe"; }
  // Matches at the start of an event only: "set " counts the value writes, "open " the key opens.
  int Count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const std::string& e) {
      return e.rfind(prefix, 0) == 0;
    }));
  }

  TempDir temp{"ww-discovery"};
  fs::path dir = temp.path();
  // Declared before the registry and the OS services, which hold references to it: members are
  // built in this order and destroyed in reverse.
  std::vector<std::string> events;
  std::shared_ptr<RecordingRegistry> store = std::make_shared<RecordingRegistry>(events);
  FakeOs os{events};
  ScriptedIfTable table = [] {
    ScriptedIfTable t;
    t.table = IfTableBuilder::Build({});
    return t;
  }();
  FakeLabel lblType;
  // Declared last, so it is destroyed while the store and the OS services it was given still
  // exist.
  std::unique_ptr<modEnum> module;
};

}  // namespace discovery_test
