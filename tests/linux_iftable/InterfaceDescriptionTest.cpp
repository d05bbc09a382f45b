/*
 * Checks which text describes a network interface and whether a device stands behind it. A fixture
 * builds throwaway sysfs and udev trees and passes their paths to the lookup in one shared set of
 * sources, so its tests need no particular interface on the machine. Each of them lays out
 * interfaces first, then queries them by name. The last test uses the default sources and asks
 * about loopback on the running system.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "linux/iftable/InterfaceDescription.h"

namespace fs = std::filesystem;

namespace {

// A private /sys/class/net and /run/udev/data, with interfaces made to order.
class DescriptionTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; whatever an earlier
    // process with the same id left behind is removed first.
    root_ = fs::temp_directory_path() / ("wwdescr-" + std::to_string(getpid()));
    fs::remove_all(root_);
    sources_.sysClassNet = (root_ / "net").string();
    sources_.udevData = (root_ / "udev").string();
    fs::create_directories(sources_.sysClassNet);
    fs::create_directories(sources_.udevData);
  }
  void TearDown() override { fs::remove_all(root_); }

  // An interface with a device behind it; `driver` empty gives a device without a driver.
  void Device(const std::string& name, int ifindex, const std::string& driver) {
    fs::path dir = fs::path(sources_.sysClassNet) / name;
    fs::create_directories(dir / "device");
    std::ofstream(dir / "ifindex") << ifindex << "\n";
    if (!driver.empty()) {
      fs::create_directories(root_ / "drivers" / driver);
      fs::create_directory_symlink(root_ / "drivers" / driver, dir / "device" / "driver");
    }
  }
  void Virtual(const std::string& name, int ifindex) {
    fs::path dir = fs::path(sources_.sysClassNet) / name;
    fs::create_directories(dir);
    std::ofstream(dir / "ifindex") << ifindex << "\n";
  }
  void Udev(int ifindex, const std::string& content) {
    std::ofstream(fs::path(sources_.udevData) / ("n" + std::to_string(ifindex))) << content;
  }

  fs::path root_;
  DescriptionSources sources_;
};

TEST_F(DescriptionTree, ModelThenDriverThenName) {
  Device("enp3s0", 2, "e1000e");
  Udev(2,
       "I:1234\nE:ID_MODEL_ID=0x15b8\nE:ID_MODEL_FROM_DATABASE=Ethernet Connection (2) I219-V\n"
       "E:ID_VENDOR_FROM_DATABASE=Intel Corporation\n");
  Device("eth1", 3, "virtio_net");
  Udev(3, "E:ID_MODEL_FROM_DATABASE=\nE:ID_NET_NAME_PATH=enp0s3\n");  // empty model: not known
  Device("eth2", 4, "");
  Virtual("veth0", 5);
  // Records are filed by index, not by name, so this one matches veth0. It must still be passed
  // over, because veth0 has no device directory, and the name is expected instead.
  Udev(5, "E:ID_MODEL_FROM_DATABASE=Host card at the same index\n");

  const struct {
    const char* ifname;
    const char* description;
    bool hasDevice;
  } cases[] = {
      {"enp3s0", "Ethernet Connection (2) I219-V", true},
      {"eth1", "virtio_net", true},
      {"eth2", "eth2", true},
      {"veth0", "veth0", false},
      {"gone0", "gone0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InterfaceDescription(c.ifname, sources_), c.description) << c.ifname;
    EXPECT_EQ(HasDevice(c.ifname, sources_), c.hasDevice) << c.ifname;
  }
}

TEST_F(DescriptionTree, NamesThatAreNoPathComponentAreNotLookedUp) {
  Device("eth0", 2, "e1000e");
  // Joined to the sysfs path, "../net/eth0" and "eth0/../eth0" would both reach the eth0 made
  // above, so a false HasDevice shows that the name itself was refused. The last name has 18
  // characters, where Linux allows 15.
  for (std::string name : {"", ".", "..", "../net/eth0", "eth0/../eth0", "a-name-too-long-16"}) {
    EXPECT_FALSE(HasDevice(name, sources_)) << name;
    EXPECT_EQ(InterfaceDescription(name, sources_), name) << name;
  }
}

TEST(InterfaceDescriptionLive, LoopbackIsDescribedByItsName) {
  EXPECT_FALSE(HasDevice("lo"));
  EXPECT_EQ(InterfaceDescription("lo"), "lo");
}

}  // namespace
