#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "iphelper/CIpHelper.h"
#include "linux/LinuxIfTable.h"
#include "runtime/Narrow.h"

namespace {

struct Octets {
  uint32_t in = 0, out = 0;
};

// /proc/net/dev read on its own terms: name -> low 32 bits of the byte counters.
std::map<std::string, Octets> ProcNetDev() {
  std::map<std::string, Octets> links;
  std::ifstream in("/proc/net/dev");
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    std::istringstream fields(line.substr(colon + 1));
    uint64_t v[9];
    for (uint64_t& x : v) fields >> x;
    links[name] = {static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[8])};
  }
  return links;
}

// `value` lies between `before` and `after` on a counter that wraps at 2^32.
bool Between(uint32_t before, uint32_t value, uint32_t after) {
  return value - before <= after - before;
}

CIpHelper LiveHelper(LinuxIfTable& table, int* boxes = nullptr) {
  return CIpHelper(table.Function(), [boxes](const std::string&, const std::string&) {
    if (boxes) ++*boxes;
  });
}

TEST(LiveTable, MatchesProcNetDev) {
  int boxes = 0;
  LinuxIfTable table;
  CIpHelper helper = LiveHelper(table, &boxes);
  auto before = ProcNetDev();
  auto col = helper.Interfaces();
  auto after = ProcNetDev();
  EXPECT_EQ(boxes, 0);

  std::map<std::string, std::shared_ptr<CInterface>> byName;
  int32_t lastIndex = 0;
  for (const auto& r : *col) {
    byName[r->InterfaceName()] = r;
    EXPECT_GT(r->InterfaceIndex(), lastIndex) << "rows in index order: " << r->InterfaceName();
    lastIndex = r->InterfaceIndex();
  }
  ASSERT_EQ(byName.size(), before.size());
  int32_t received = 0, sent = 0;
  for (const auto& [name, b] : before) {
    ASSERT_TRUE(byName.count(name)) << name << " is in /proc/net/dev but not in the table";
    const auto& r = byName[name];
    auto in = static_cast<uint32_t>(r->OctetsReceived());
    auto out = static_cast<uint32_t>(r->OctetsSent());
    EXPECT_TRUE(Between(b.in, in, after[name].in))
        << name << " received " << in << " not within " << b.in << ".." << after[name].in;
    EXPECT_TRUE(Between(b.out, out, after[name].out))
        << name << " sent " << out << " not within " << b.out << ".." << after[name].out;
    received = WrappingAdd(received, r->OctetsReceived());
    sent = WrappingAdd(sent, r->OctetsSent());
  }
  EXPECT_EQ(helper.BytesReceived(), received);
  EXPECT_EQ(helper.BytesSent(), sent);
  ASSERT_TRUE(byName.count("lo"));
  EXPECT_EQ(byName["lo"]->InterfaceType(), 24);
  EXPECT_EQ(byName["lo"]->InterfaceDescription(), "lo");
}

// Sends `bytes` from one TCP socket to another over 127.0.0.1, all inside this process.
void LoopbackTransfer(size_t bytes) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::thread sender([address, bytes] {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      std::vector<char> chunk(64 * 1024, 'x');
      for (size_t left = bytes; left > 0;) {
        ssize_t n = send(s, chunk.data(), std::min(left, chunk.size()), 0);
        if (n <= 0) break;
        left -= static_cast<size_t>(n);
      }
    }
    close(s);
  });
  int peer = accept(listener, nullptr, nullptr);
  size_t got = 0;
  std::vector<char> buffer(64 * 1024);
  for (ssize_t n; peer >= 0 && (n = recv(peer, buffer.data(), buffer.size(), 0)) > 0;)
    got += static_cast<size_t>(n);
  sender.join();
  close(peer);
  close(listener);
  ASSERT_EQ(got, bytes);
}

TEST(LiveTable, LoopbackTransferRaisesBytesReceived) {
  constexpr size_t kBytes = 8 * 1024 * 1024;
  LinuxIfTable table;
  CIpHelper helper = LiveHelper(table);
  auto lo = [](const std::shared_ptr<CInterfaces>& col) {
    for (const auto& r : *col)
      if (r->InterfaceName() == "lo") return r;
    return std::shared_ptr<CInterface>();
  };
  auto before = lo(helper.Interfaces());
  int32_t totalBefore = helper.BytesReceived();
  ASSERT_NE(before, nullptr);
  LoopbackTransfer(kBytes);
  auto after = lo(helper.Interfaces());
  ASSERT_NE(after, nullptr);
  auto loGrowth =
      static_cast<uint32_t>(WrappingSub(after->OctetsReceived(), before->OctetsReceived()));
  auto totalGrowth = static_cast<uint32_t>(WrappingSub(helper.BytesReceived(), totalBefore));
  EXPECT_GE(loGrowth, kBytes);
  EXPECT_GE(totalGrowth, kBytes);
}

TEST(LiveTable, TwoCallProtocol) {
  LinuxIfTable table;
  uint32_t size = 0;
  ASSERT_EQ(table.GetIfTable(nullptr, &size, 0), 122u);
  ASSERT_GE(size, 4u + 860u);
  ASSERT_EQ((size - 4) % 860, 0u);
  std::vector<uint8_t> small(size - 1);
  uint32_t smallSize = size - 1;
  EXPECT_EQ(table.GetIfTable(small.data(), &smallSize, 0), 122u);
  EXPECT_EQ(smallSize, size) << "a short buffer keeps the snapshot for the next fill call";
  std::vector<uint8_t> buffer(size);
  uint32_t filled = size;
  EXPECT_EQ(table.GetIfTable(buffer.data(), &filled, 0), 0u);
  EXPECT_EQ(filled, size);
  uint32_t rows = buffer[0] | buffer[1] << 8 | buffer[2] << 16 | uint32_t{buffer[3]} << 24;
  EXPECT_EQ(4 + 860 * rows, size);
  EXPECT_EQ(table.GetIfTable(nullptr, nullptr, 0), 87u);
}

}  // namespace
