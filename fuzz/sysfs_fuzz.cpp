// The text of an interface's sysfs attributes and udev entry, written into a tree of its own and
// read back by the interface table's readers and the description: any bytes in any file.
// Invariants: no crash or memory fault, nothing that waits; an index the readers accept is a
// positive number.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "linux/iftable/InterfaceDescription.h"
#include "linux/iftable/LinkSysfs.h"

namespace {

namespace fs = std::filesystem;

const char* const kAttributes[] = {"ifindex", "type",    "flags", "operstate",   "carrier",
                                   "mtu",     "address", "speed", "tx_queue_len"};

struct Tree {
  fs::path root;
  Tree() {
    // In memory where there is a place for it: every run writes and syncs files.
    std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm/" : "/tmp/") +
                          std::string("wirewatch-sysfs-fuzz-XXXXXX");
    root = mkdtemp(pattern.data());
    fs::create_directories(root / "net/eth0/device");
    fs::create_directories(root / "udev");
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Tree tree;
  FuzzInput in(data, size);
  const fs::path dir = tree.root / "net/eth0";
  for (const char* attribute : kAttributes) std::ofstream(dir / attribute) << in.Text(24);
  std::ofstream(tree.root / "udev/n2") << in.Text(120);
  const std::string net = (tree.root / "net").string();
  if (auto link = LinkAttributesFromSysfs(net, "eth0"))
    FUZZ_CHECK(link->index > 0, "index %d", link->index);
  (void)LinkSpeed(net, "eth0");
  (void)IsWireless(net, "eth0");
  (void)InterfaceDescription("eth0", DescriptionSources{net, (tree.root / "udev").string()});
  return 0;
}
