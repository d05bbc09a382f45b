/*
 * Checks how NetworkCardMirror copies the machine's network interfaces into the registry, with a
 * made-up system on disk and a SQLite store in memory. SetUp writes the sysfs, udev and
 * NetworkManager files, a test may alter them, and Update brings the store into line. The
 * fixture's helpers then read the result through hsReg, which sits on the same store. Interfaces
 * with a device behind them get numbered cards, and their connection names come from
 * NetworkManager's profiles. The last two tests use registries that misbehave, one with endless
 * keys and one that refuses its callers.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "linux/SqliteRegistry.h"
#include "linux/iftable/InterfaceDescription.h"
#include "linux/iftable/LinkSysfs.h"
#include "linux/mirror/MirrorKey.h"
#include "linux/mirror/NetworkCardMirror.h"
#include "platform/ForwardingRegistry.h"
#include "platform/RegistryPaths.h"
#include "registry/hsReg.h"
#include "support/Files.h"
#include "support/TempDir.h"

using namespace Registry;
namespace fs = std::filesystem;

namespace {

// A system of its own: sysfs interfaces, udev's database, NetworkManager's state and profiles.
class MirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sources.system.sysClassNet = root / "net";
    sources.system.udevData = root / "udev";
    sources.networkManagerDevices = root / "nm/devices";
    sources.networkManagerConnections = {root / "nm/run", root / "nm/etc"};

    // lo and br0 get no device and so must get no card. eth0 has both a udev model and a driver,
    // wlan0 only a driver, so the two take different ways to a description.
    Interface("lo", 1, false);
    Interface("eth0", 2, true, "e1000e");
    Interface("wlan0", 3, true, "iwlwifi");
    Interface("br0", 4, false);
    // The files of udev and of NetworkManager's devices are named by interface index: n2 and
    // devices/2 are eth0's, devices/3 is wlan0's.
    WriteFile(root / "udev/n2", "I:123\nE:ID_MODEL_FROM_DATABASE=82574L Gigabit Network\n");
    WriteFile(root / "nm/devices/2", "[device]\nmanaged=true\nconnection-uuid=aaaa-1111\n");
    WriteFile(root / "nm/devices/3", "[device]\nmanaged=true\n");
    WriteFile(root / "nm/etc/Other.nmconnection", "[connection]\nid=Other\nuuid=bbbb-2222\n");
    // The file name differs from the id, so a right answer can only come from the id in
    // [connection]. On disk the value reads Office\sLAN\\1, which stands for "Office LAN\1"; the
    // id under [ipv4] is there to be ignored.
    WriteFile(root / "nm/etc/Office.nmconnection",
              "# profile\n[connection]\nid = Office\\sLAN\\\\1\nuuid=aaaa-1111\ntype=ethernet\n"
              "[ipv4]\nid=not this one\n");
  }

  void Interface(const std::string& name, int index, bool device, const std::string& driver = "") {
    fs::path dir = root / "net" / name;
    WriteFile(dir / "ifindex", std::to_string(index) + "\n");
    // The device entry is what tells hardware from lo and bridges, so without it the interface is
    // left with an index alone.
    if (!device) return;
    fs::create_directories(dir / "device");
    if (!driver.empty())
      fs::create_directory_symlink("../../../drivers/" + driver, dir / "device/driver");
  }

  std::string Value(const std::string& key, const std::string& name) {
    int32_t handle = reg.OpenKey(HKEY_LOCAL_MACHINE, key);
    // A missing key gives "<no key>", so a test can tell it from a key that is there without the
    // value.
    std::string text = handle != 0 ? reg.QueryValue(handle, name) : "<no key>";
    reg.CloseKey(handle);
    return text;
  }
  std::string Card(const std::string& card, const std::string& name) {
    return Value(std::string(RegistryPaths::kNetworkCards) + "\\" + card, name);
  }
  std::string Connection(const std::string& ifname, const std::string& name) {
    return Value(std::string(RegistryPaths::kNetworkClass) + "\\" + ifname + "\\Connection", name);
  }
  std::vector<std::string> Cards() {
    int32_t handle = reg.OpenKey(HKEY_LOCAL_MACHINE, RegistryPaths::kNetworkCards);
    std::vector<std::string> names = reg.EnumKey(handle);
    reg.CloseKey(handle);
    return names;
  }

  // Order matters here: root is taken from temp, and reg is built on store. Because reg and the
  // mirror share that store, what Update writes can be read back at once, and ":memory:" gives
  // each test an empty registry.
  TempDir temp{"wirewatch-mirror"};
  fs::path root = temp.path();
  NetworkCardMirror::Sources sources;
  std::shared_ptr<SqliteRegistry> store = std::make_shared<SqliteRegistry>(":memory:");
  hsReg reg{store};
};

TEST_F(MirrorTest, OneCardPerDeviceWithItsConnection) {
  ASSERT_EQ(NetworkCardMirror(sources).Update(*store), 0);

  // New cards are numbered from 1 in order of interface index: eth0 (2) becomes card 1 and wlan0
  // (3) card 2.
  EXPECT_EQ(Cards(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Card("1", "ServiceName"), "eth0");
  EXPECT_EQ(Card("1", "Description"), "82574L Gigabit Network");
  EXPECT_EQ(Card("2", "ServiceName"), "wlan0");
  EXPECT_EQ(Card("2", "Description"), "iwlwifi");
  // Byte for byte the interface table's own description.
  EXPECT_EQ(Card("1", "Description"), InterfaceDescription("eth0", sources.system));
  EXPECT_EQ(Card("2", "Description"), InterfaceDescription("wlan0", sources.system));

  // The way to the name: devices/2 gives the uuid aaaa-1111, the profile with that uuid is
  // Office.nmconnection, and its id is the name.
  EXPECT_EQ(Connection("eth0", "Name"), "Office LAN\\1");
  EXPECT_EQ(Connection("eth0", "PnpInstanceID"), "NET\\eth0");
  EXPECT_EQ(Connection("wlan0", "Name"), "wlan0") << "no active connection";
  EXPECT_EQ(Connection("wlan0", "PnpInstanceID"), "NET\\wlan0");
  EXPECT_EQ(Connection("lo", "Name"), "<no key>") << "no device behind it";
}

TEST_F(MirrorTest, LaterRunsKeepNumbersAndProgramValuesAndDropStaleCards) {
  // One mirror serves both runs, so the second has to look at the system afresh to see the changes
  // made in between.
  NetworkCardMirror mirror(sources);
  ASSERT_EQ(mirror.Update(*store), 0);
  int32_t connection = reg.OpenKey(
      HKEY_LOCAL_MACHINE, std::string(RegistryPaths::kNetworkClass) + "\\eth0\\Connection");
  // A value that the mirror does not write itself, put beside its own to show that an update
  // leaves it alone.
  ASSERT_EQ(reg.SetValueLong(connection, 0, "ShowIcon"), 0);
  reg.CloseKey(connection);
  // A card of an interface long gone, with a subkey of its own, and a second card for eth0.
  int32_t cards = reg.OpenKey(HKEY_LOCAL_MACHINE, RegistryPaths::kNetworkCards);
  int32_t stale = reg.CreateKey(cards, "7");
  reg.SetValue(stale, "gone0", "ServiceName");
  // The subkey makes card 7 a small tree, so removing the card means removing what lies below it
  // too.
  reg.CloseKey(reg.CreateKey(stale, "Extra"));
  reg.CloseKey(stale);
  int32_t duplicate = reg.CreateKey(cards, "9");
  reg.SetValue(duplicate, "eth0", "ServiceName");
  reg.CloseKey(duplicate);
  reg.CloseKey(cards);

  fs::remove_all(root / "net/wlan0");
  Interface("usb0", 5, true, "cdc_ether");
  Interface("eth1", 6, true, "r8169");
  WriteFile(root / "udev/n2", "E:ID_MODEL_FROM_DATABASE=Renamed Model\n");
  ASSERT_EQ(mirror.Update(*store), 0);

  // eth0 keeps 1. Cards 2 (wlan0), 7 (gone0) and 9 (the second eth0) go, and the new interfaces
  // fill the lowest free numbers in index order: usb0 (5) takes 2 and eth1 (6) takes 3.
  EXPECT_EQ(Cards(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Card("1", "ServiceName"), "eth0");
  EXPECT_EQ(Card("1", "Description"), "Renamed Model");
  EXPECT_EQ(Card("2", "ServiceName"), "usb0");
  EXPECT_EQ(Card("3", "ServiceName"), "eth1");
  // The four zero bytes of the DWORD read back as text one byte short, hence three NULs.
  EXPECT_EQ(Connection("eth0", "ShowIcon"), std::string("\0\0\0", 3)) << "the DWORD 0 is kept";
  EXPECT_EQ(Connection("wlan0", "Name"), "wlan0") << "a connection key stays with its value";
}

// More cards than discovery's 8-bit enumeration reaches: the mirror still sees them all.
TEST_F(MirrorTest, AnyNumberOfStaleCardsGoes) {
  int32_t cards = reg.CreateKey(HKEY_LOCAL_MACHINE, RegistryPaths::kNetworkCards);
  // 300 is more than the 256 that an 8-bit index can count. The stale cards also hold numbers 1
  // and 2, which must be free again before eth0 and wlan0 can have them.
  for (int card = 1; card <= 300; ++card) {
    int32_t stale = reg.CreateKey(cards, std::to_string(card));
    reg.SetValue(stale, "gone" + std::to_string(card), "ServiceName");
    reg.CloseKey(stale);
  }
  reg.CloseKey(cards);
  ASSERT_EQ(NetworkCardMirror(sources).Update(*store), 0);
  EXPECT_EQ(Cards(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Card("1", "ServiceName"), "eth0");
  EXPECT_EQ(Card("2", "ServiceName"), "wlan0");
}

TEST_F(MirrorTest, ConnectionNames) {
  // br0 has index 4. Its uuid matches the profile Other, so only managed=false keeps it from being
  // called that.
  WriteFile(root / "nm/devices/4", "[device]\nmanaged=false\nconnection-uuid=bbbb-2222\n");
  WriteFile(root / "nm/devices/5", "[device]\nmanaged=true\nconnection-uuid=cccc-3333\n");
  // This profile lies in nm/run, the others in nm/etc, so both folders have to be searched.
  WriteFile(root / "nm/run/Unnamed Profile.nmconnection", "[connection]\nuuid=cccc-3333\n");
  WriteFile(root / "nm/devices/6", "[device]\nmanaged=true\nconnection-uuid=dddd-4444\n");
  Interface("usb0", 5, true);
  Interface("eth1", 6, true);
  NetworkCardMirror mirror(sources);
  struct Case {
    const char* ifname;
    const char* name;
  } cases[] = {
      {"eth0", "Office LAN\\1"},    // escapes undone, spaces around '=' dropped
      {"wlan0", "wlan0"},           // managed, no connection
      {"br0", "br0"},               // not managed
      {"usb0", "Unnamed Profile"},  // a profile without an id is named by its file
      {"eth1", "eth1"},             // no profile with that uuid
      {"missing0", "missing0"},     // no such interface
  };
  for (const Case& c : cases) EXPECT_EQ(mirror.ConnectionName(c.ifname), c.name) << c.ifname;

  sources.networkManagerDevices = root / "no-network-manager";
  // eth0's profile is still there, but without the devices folder nothing leads from the interface
  // to it, so the interface's own name is used.
  EXPECT_EQ(NetworkCardMirror(sources).ConnectionName("eth0"), "eth0");
}

// Files that are not files where NetworkManager's, udev's and sysfs's files are, and one far too
// large: each is passed over without waiting or reading it, said once however often it is met,
// and everything else is read as ever.
TEST_F(MirrorTest, FilesThatAreNotFilesArePassedOverAndSaidOnce) {
  const fs::path profiles = root / "nm/etc";
  // Opening a FIFO for reading waits for a writer, and none ever comes here: a plain open would
  // hang the test.
  ASSERT_EQ(mkfifo((profiles / "a-fifo.nmconnection").c_str(), 0600), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte fewer than the field holds is copied, so the last stays the NUL of the zeroed struct.
  // A longer path would be cut, and the socket would appear under another name.
  std::strncpy(address.sun_path, (profiles / "b-socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // /dev/zero never ends, so reading it to its end would never finish.
  fs::create_symlink("/dev/zero", profiles / "c-device.nmconnection");
  WriteFile(profiles / "d-huge.nmconnection", "");
  // 200 << 20 is 209715200 bytes, the size named in the notice below and far above its limit of
  // 1048576. The file is only extended, not written.
  fs::resize_file(profiles / "d-huge.nmconnection", 200u << 20);
  fs::remove(root / "nm/devices/3");
  ASSERT_EQ(mkfifo((root / "nm/devices/3").c_str(), 0600), 0);
  fs::remove(root / "udev/n2");
  ASSERT_EQ(mkfifo((root / "udev/n2").c_str(), 0600), 0);
  // The index is written as usual and then replaced by a FIFO, which leaves a device whose index
  // cannot be read.
  Interface("fifo0", 9, true);
  fs::remove(root / "net/fifo0/ifindex");
  ASSERT_EQ(mkfifo((root / "net/fifo0/ifindex").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((root / "net/fifo0/speed").c_str(), 0600), 0);

  ::testing::internal::CaptureStderr();
  // The capture spans two rounds with this mirror, a second mirror and LinkSpeed, so "said once"
  // has to hold across objects and not just within one.
  NetworkCardMirror mirror(sources);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(mirror.ConnectionName("eth0"), "Office LAN\\1");
    EXPECT_EQ(mirror.ConnectionName("wlan0"), "wlan0");
  }
  EXPECT_EQ(NetworkCardMirror(sources).Update(*store), 0);
  EXPECT_EQ(LinkSpeed((root / "net").string(), "fifo0"), 0u);
  const std::string said = ::testing::internal::GetCapturedStderr();
  close(listener);
  EXPECT_EQ(Cards(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Card("1", "Description"), "e1000e") << "udev's entry passed over";
  EXPECT_EQ(Card("3", "ServiceName"), "fifo0") << "an interface without an index comes last";
  const std::string fifo = ": it is a FIFO, not a regular file\n";
  const std::string notice = "wirewatch: passed over " + root.string();
  // The notices stand in the order in which the files are first met: the profiles for eth0's name,
  // devices/3 for wlan0's, ifindex and udev's n2 during Update, and speed in LinkSpeed.
  EXPECT_EQ(said, notice + "/nm/etc/a-fifo.nmconnection" + fifo +                          //
                      notice + "/nm/etc/b-socket: it is a socket, not a regular file\n" +  //
                      notice +
                      "/nm/etc/c-device.nmconnection: it is a device, not a regular file\n" +
                      notice + "/nm/etc/d-huge.nmconnection: it holds 209715200 bytes, more than " +
                      "the 1048576 such a file may have\n" +  //
                      notice + "/nm/devices/3" + fifo +       //
                      notice + "/net/fifo0/ifindex" + fifo +  //
                      notice + "/udev/n2" + fifo +            //
                      notice + "/net/fifo0/speed" + fifo);
}

// A registry in which every key has a subkey, as a store whose keys loop looks from outside:
// removing a key ends at the registry's depth with 1015, it does not walk on for ever.
TEST_F(MirrorTest, RemovingAKeyOfAnEndlessTreeEnds) {
  // Opening a key creates it when it is missing, and enumerating one shows a single subkey
  // "again", so each step down succeeds and finds one more below.
  class Endless : public ForwardingRegistry {
   public:
    using ForwardingRegistry::ForwardingRegistry;
    int32_t RegOpenKeyExA(int32_t hKey, const char* lpSubKey, uint32_t, uint32_t samDesired,
                          int32_t* phkResult) override {
      return RegCreateKeyExA(hKey, lpSubKey, 0, "", 0, samDesired, nullptr, phkResult, nullptr);
    }
    int32_t RegEnumKeyExA(int32_t, uint32_t dwIndex, char* lpName, uint32_t* lpcchName, uint32_t*,
                          char*, uint32_t*, void*) override {
      if (dwIndex > 0) return ERROR_NO_MORE_ITEMS;
      // The name takes six bytes with its NUL, while the length reported is 5, without it.
      std::strcpy(lpName, "again");
      *lpcchName = 5;
      return ERROR_SUCCESS;
    }
  };
  Endless endless(store);
  MirrorKey cards(endless);
  ASSERT_EQ(cards.Create(HKEY_LOCAL_MACHINE, RegistryPaths::kNetworkCards), 0);
  // Card "1" was never created: the open inside the removal makes it, and the walk down starts
  // from there.
  EXPECT_EQ(cards.DeleteTree("1"), MirrorKey::ERROR_REGISTRY_CORRUPT);
}

TEST_F(MirrorTest, AnUnusableStoreGivesItsCode) {
  std::unique_ptr<SqliteRegistry> unusable =
      SqliteRegistry::Refusing(SqliteRegistry::ERROR_REGISTRY_IO_FAILED);
  // Update has to hand on the store's own code unchanged, so that its caller can tell why the
  // store failed.
  EXPECT_EQ(NetworkCardMirror(sources).Update(*unusable), SqliteRegistry::ERROR_REGISTRY_IO_FAILED);
}

}  // namespace
