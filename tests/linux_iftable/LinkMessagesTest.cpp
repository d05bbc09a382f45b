/*
 * Feeds hand-built rtnetlink bytes and one line of counter text to the parsers, then checks the
 * link rows by reading them back through CIpHelper. The payload builders set declared lengths and
 * real sizes apart, so truncated and lying input can be made as easily as good input. Parsed
 * attributes and counters are compared field by field, and input that cannot be used has to come
 * back as an empty optional. The row tests go the other way: LinkRow writes into a zeroed buffer,
 * ReadBack wraps that buffer as a one-row table, and the helper's record shows what a caller would
 * see.
 */
#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <array>
#include <cstring>

#include "iphelper/CIpHelper.h"
#include "linux/iftable/LinkAttributes.h"
#include "linux/iftable/LinkCounters.h"
#include "linux/iftable/LinkRow.h"
#include "linux/iftable/NetlinkAttributes.h"
#include "linux/iftable/NetlinkSocket.h"
#include "support/IfTableBuilder.h"
#include "support/NetlinkMessage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds what follows the netlink header: an ifinfomsg, then attributes. An empty name leaves
// IFLA_IFNAME out altogether, and an index of 0 goes in unchanged, so the same builder serves the
// refused messages too.
Bytes NewLinkPayload(int index, const std::string& name, uint32_t flags, uint8_t operState) {
  ifinfomsg info{};
  info.ifi_index = index;
  info.ifi_type = ARPHRD_ETHER;
  info.ifi_flags = flags;
  auto out = NetlinkMessage::Payload();
  out.Append(info);
  if (!name.empty()) out.String(IFLA_IFNAME, name);
  out.Value(IFLA_MTU, uint32_t{1500});
  out.Value(IFLA_OPERSTATE, operState);
  uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x2A};
  out.Attribute(IFLA_ADDRESS, mac, sizeof mac);
  return out.Bytes();
}

TEST(NetlinkMessages, MalformedLengthsStopTheWalkInsideTheBytes) {
  // `length` is what the header claims and `actual` is how many bytes exist. The copy stops at the
  // smaller of the buffer and the 16-byte header, so message(20, 10) holds a cut header without
  // writing past its buffer.
  auto message = [](uint32_t length, size_t actual) {
    Bytes out(actual, 0);
    nlmsghdr h{length, RTM_NEWLINK, 0, 1, 0};
    std::memcpy(out.data(), &h, std::min(actual, sizeof h));
    return out;
  };
  // Empty input counts as well formed. A last message of 17 bytes does too, though its aligned
  // length of 20 runs past the end: padding after the last message is not required.
  struct Case {
    const char* what;
    Bytes bytes;
    bool wellFormed;
    int messages;
  } cases[] = {
      {"empty", {}, true, 0},
      {"one message", message(20, 20), true, 1},
      {"shorter than a header", message(20, 10), false, 0},
      {"length below the header", message(8, 20), false, 0},
      {"length past the end", message(64, 20), false, 0},
      {"unaligned last message", message(17, 17), true, 1},
  };
  for (const Case& c : cases) {
    int messages = 0;
    bool wellFormed = NetlinkSocket::ForEachMessage(
        c.bytes, [&](uint16_t, uint16_t, uint32_t, std::span<const uint8_t> payload) {
          // A declared length of 8 less the 16-byte header would wrap to a huge size; this bound
          // would show it if such a message ever reached the callback.
          EXPECT_LE(payload.size(), c.bytes.size()) << c.what;
          ++messages;
          return true;
        });
    EXPECT_EQ(wellFormed, c.wellFormed) << c.what;
    EXPECT_EQ(messages, c.messages) << c.what;
  }
  // Both lengths are multiples of 4, so the second message starts directly after the first. Less
  // their 16-byte headers they leave payloads of 0 and 8 bytes.
  Bytes two = message(16, 16);
  Bytes second = message(24, 24);
  two.insert(two.end(), second.begin(), second.end());
  std::vector<size_t> sizes;
  EXPECT_TRUE(NetlinkSocket::ForEachMessage(two, [&](auto, auto, auto, auto payload) {
    sizes.push_back(payload.size());
    return true;
  }));
  EXPECT_EQ(sizes, (std::vector<size_t>{0, 8}));
}

TEST(NetlinkMessages, AttributesAreCheckedAgainstTheirBytes) {
  auto built = NetlinkMessage::Payload();
  uint32_t v = 7;
  built.Value(IFLA_MTU, v);
  built.Value(IFLA_MTU, uint32_t{9});       // the later duplicate wins
  built.Value(IFLA_TXQLEN, uint16_t{1});    // too short for a 32-bit value
  built.Attribute(IFLA_IFNAME, "eth0", 4);  // no terminating zero
  built.Value(0x7FFF, v);                   // a type beyond the table
  Bytes out = built.Bytes();
  // Each bad attribute goes onto its own copy of `built`, so the one claiming 200 bytes is not
  // also in `tooShort`. A claim of 2 is less than the attribute's own 4-byte header.
  Bytes lying = NetlinkMessage(built).Attribute(IFLA_LINK, &v, sizeof v, 200).Bytes();
  Bytes tooShort = NetlinkMessage(built).Attribute(IFLA_LINK, &v, sizeof v, 2).Bytes();

  // The bad attribute comes last, so all that precedes it must still be readable. In `out`
  // IFLA_LINK is simply absent, and the caller sees the same empty result as for a bad length.
  for (const Bytes* bytes : {&out, &lying, &tooShort}) {
    NetlinkAttributes a(*bytes, IFLA_MAX);
    EXPECT_EQ(a.Value<uint32_t>(IFLA_MTU), 9u);
    EXPECT_EQ(a.Value<uint32_t>(IFLA_TXQLEN), std::nullopt);
    EXPECT_EQ(a.String(IFLA_IFNAME), "eth0");
    EXPECT_FALSE(a.Get(IFLA_LINK).has_value());
    EXPECT_FALSE(a.Get(0x7FFF).has_value());
  }
  // Half an attribute header at the end, and nothing at all.
  Bytes ragged = out;
  // These two bytes fill just the length field, which on a little-endian machine claims 8 bytes
  // where 2 are left.
  ragged.push_back(8);
  ragged.push_back(0);
  EXPECT_EQ(NetlinkAttributes(ragged, IFLA_MAX).Value<uint32_t>(IFLA_MTU), 9u);
  EXPECT_FALSE(NetlinkAttributes({}, IFLA_MAX).Get(IFLA_MTU).has_value());
}

TEST(NetlinkMessages, NewLinkNeedsItsHeaderAndAName) {
  auto good = LinkAttributes::FromNewLink(NewLinkPayload(3, "eth0", IFF_UP, IF_OPER_UP));
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->index, 3);
  EXPECT_EQ(good->name, "eth0");
  EXPECT_EQ(good->mtu, 1500u);
  EXPECT_EQ(good->operState, IF_OPER_UP);
  EXPECT_EQ(good->address, (Bytes{0x02, 0, 0, 0, 0, 0x2A}));

  // One byte less than the fixed header: the index and flags are there, yet the message is refused
  // whole.
  Bytes truncated = NewLinkPayload(3, "eth0", 0, 0);
  truncated.resize(sizeof(ifinfomsg) - 1);
  EXPECT_FALSE(LinkAttributes::FromNewLink(truncated).has_value());
  EXPECT_FALSE(LinkAttributes::FromNewLink(NewLinkPayload(3, "", 0, 0)).has_value());
  // Kernel link indexes start at 1, so 0 names no link.
  EXPECT_FALSE(LinkAttributes::FromNewLink(NewLinkPayload(0, "eth0", 0, 0)).has_value());
}

TEST(NetlinkMessages, StatisticsOfAnyKernelsSize) {
  // `size` cuts the statistics structure, not the header before it, which lets one builder stand
  // for kernels with structures of different lengths.
  auto stats = [](size_t size) {
    if_stats_msg header{};
    header.ifindex = 5;
    auto out = NetlinkMessage::Payload();
    out.Append(header);
    rtnl_link_stats64 s{};
    s.rx_bytes = (1ull << 32) + 100;  // the table keeps the low 32 bits
    s.rx_packets = 10;
    s.multicast = 3;
    s.tx_bytes = 200;
    s.rx_dropped = 1;
    s.rx_missed_errors = 2;
    out.Attribute(IFLA_STATS_LINK_64, &s, std::min(size, sizeof s));
    return out.Bytes();
  };
  int32_t index = 0;
  auto full = LinkCounters::FromNewStats(stats(sizeof(rtnl_link_stats64)), index);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(index, 5);
  EXPECT_EQ(static_cast<uint32_t>(full->inOctets), 100u);
  // Received packets include multicast ones, which are taken out: 10 - 3 = 7. Discards add the
  // dropped and the missed: 1 + 2 = 3.
  EXPECT_EQ(full->inUcastPkts, 7u);
  EXPECT_EQ(full->inNUcastPkts, 3u);
  EXPECT_EQ(full->inDiscards, 3u);
  EXPECT_EQ(full->outOctets, 200u);
  // An older kernel's shorter structure: what is there is read, the rest is zero.
  auto older = LinkCounters::FromNewStats(stats(16), index);
  ASSERT_TRUE(older.has_value());
  // Sixteen bytes hold rx_packets and tx_packets alone. Multicast reads as zero, so nothing is
  // taken from the 10.
  EXPECT_EQ(older->inUcastPkts, 10u);
  EXPECT_EQ(older->outOctets, 0u);
  Bytes headerOnly = stats(0);
  headerOnly.resize(sizeof(if_stats_msg) - 1);
  EXPECT_FALSE(LinkCounters::FromNewStats(headerOnly, index).has_value());

  // A link message carries them as IFLA_STATS64, where a kernel without RTM_GETSTATS reads them.
  rtnl_link_stats64 s{};
  s.rx_bytes = 300;
  s.rx_packets = 4;
  s.multicast = 1;
  s.tx_bytes = 400;
  s.tx_dropped = 2;
  const Bytes link = NewLinkPayload(5, "eth0", 0, 0);
  auto withStats = NetlinkMessage::Payload();
  withStats.Raw(link.data(), link.size()).Value(IFLA_STATS64, s);
  auto fromLink = LinkCounters::FromNewLink(withStats.Bytes());
  ASSERT_TRUE(fromLink.has_value());
  EXPECT_EQ(fromLink->inOctets, 300u);
  EXPECT_EQ(fromLink->inUcastPkts, 3u);
  EXPECT_EQ(fromLink->outOctets, 400u);
  EXPECT_EQ(fromLink->outDiscards, 2u);
  // Missing statistics give no value instead of zeros, so a caller can tell them from an idle
  // link's counters.
  EXPECT_FALSE(LinkCounters::FromNewLink(link).has_value()) << "no statistics";
  Bytes shortLink = withStats.Bytes();
  shortLink.resize(sizeof(ifinfomsg) - 1);
  EXPECT_FALSE(LinkCounters::FromNewLink(shortLink).has_value());

  // The text is what follows the name's colon: eight receive columns, then eight transmit ones.
  // Multicast is the eighth, so unicast is 10 - 4 = 6.
  auto proc =
      LinkCounters::FromProcNetDev("  1000  10  1  2  0  0  0  4  2000  20  3  5  0  0  0  0");
  ASSERT_TRUE(proc.has_value());
  EXPECT_EQ(proc->inOctets, 1000u);
  EXPECT_EQ(proc->inUcastPkts, 6u);
  EXPECT_EQ(proc->inErrors, 1u);
  EXPECT_EQ(proc->inDiscards, 2u);
  EXPECT_EQ(proc->outOctets, 2000u);
  EXPECT_EQ(proc->outErrors, 3u);
  EXPECT_EQ(proc->outDiscards, 5u);
  EXPECT_FALSE(LinkCounters::FromProcNetDev(" 1 2 3").has_value());
  // The sixteenth column feeds none of the fields checked above, but text in it still refuses the
  // line.
  EXPECT_FALSE(LinkCounters::FromProcNetDev(" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 x").has_value());
}

TEST(LinkStatus, TypesAndStatesMapToTheTablesCodes) {
  // IF_OPER_UNKNOWN is settled by the flags: 5 with IFF_UP and IFF_RUNNING, 2 with IFF_UP alone or
  // with neither. The other states decide by themselves, testing giving 2 like down. Admin status
  // follows IFF_UP only. The wireless argument turns an Ethernet link from 6 into 71, while a
  // radiotap link is 71 without it.
  struct Case {
    uint16_t arphrd;
    bool wireless;
    uint32_t flags;
    uint8_t operState;
    uint32_t type, oper, admin;
  } cases[] = {
      {ARPHRD_ETHER, false, IFF_UP | IFF_RUNNING, IF_OPER_UP, 6, 5, 1},
      {ARPHRD_ETHER, true, IFF_UP, IF_OPER_DORMANT, 71, 4, 1},
      {ARPHRD_ETHER, false, IFF_UP, IF_OPER_LOWERLAYERDOWN, 6, 2, 1},
      {ARPHRD_ETHER, false, 0, IF_OPER_DOWN, 6, 2, 2},
      {ARPHRD_ETHER, false, 0, IF_OPER_NOTPRESENT, 6, 1, 2},
      {ARPHRD_ETHER, false, IFF_UP, IF_OPER_TESTING, 6, 2, 1},
      {ARPHRD_LOOPBACK, false, IFF_UP | IFF_RUNNING, IF_OPER_UNKNOWN, 24, 5, 1},
      {ARPHRD_LOOPBACK, false, 0, IF_OPER_UNKNOWN, 24, 2, 2},
      {ARPHRD_NONE, false, IFF_UP, IF_OPER_UNKNOWN, 131, 2, 1},
      {ARPHRD_PPP, false, IFF_UP | IFF_RUNNING, IF_OPER_UNKNOWN, 23, 5, 1},
      {ARPHRD_IEEE80211_RADIOTAP, false, 0, IF_OPER_DOWN, 71, 2, 2},
      {ARPHRD_SIT, false, 0, IF_OPER_DOWN, 131, 2, 2},
      {ARPHRD_INFINIBAND, false, 0, IF_OPER_DOWN, 1, 2, 2},
  };
  for (const Case& c : cases) {
    LinkAttributes link{.arphrd = c.arphrd, .flags = c.flags, .operState = c.operState};
    EXPECT_EQ(link.IfType(c.wireless), c.type) << "arphrd " << c.arphrd;
    // The unary plus widens the uint8_t state so that a failure prints a number, not a character.
    EXPECT_EQ(link.OperStatus(), c.oper) << "arphrd " << c.arphrd << " state " << +c.operState;
    EXPECT_EQ(link.AdminStatus(), c.admin) << "flags " << c.flags;
  }
}

using Row = std::array<uint8_t, IfTable::kRowSize>;

// Rows as CIpHelper reads them back.
std::shared_ptr<CInterface> ReadBack(const Row& row) {
  // Starts from a table without rows, sets the count at offset 0 to 1 and appends the row, so
  // count and contents agree. Item counts from 1.
  ScriptedIfTable platform;
  platform.table = IfTableBuilder::Build({});
  IfTableBuilder::Put32(platform.table, 0, 1);
  platform.table.insert(platform.table.end(), row.begin(), row.end());
  CIpHelper helper([&](uint8_t* p, uint32_t* s, int32_t o) { return platform(p, s, o); },
                   [](const std::string&, const std::string&) {});
  return helper.Interfaces()->Item(1);
}

TEST(LinkRowText, NamesDescriptionsAndAddressesFitTheirFields) {
  // The last character takes two bytes and does not fit. It has to go whole, leaving 254 letters,
  // because half of it would be invalid UTF-8.
  const std::string longDescription = std::string(254, 'd') + "\u00e9";  // 256 bytes
  // Invalid name bytes become one U+FFFD each, so \xFF and the unfinished \xC3 give two. An
  // address of 16 bytes is cut to 8, and an empty one reads as empty text.
  struct Case {
    std::string name, description;
    Bytes address;
    std::string readName, readDescription, readAddress;
  } cases[] = {
      {"eth0",
       "Intel Corporation 82540EM",
       {0, 0x0C, 0x29, 0x0A, 0x1B, 0xFF},
       "eth0",
       "Intel Corporation 82540EM",
       "00-0C-29-0A-1B-FF"},
      {"w\u00e4n\xF0\x9F\x98\x80", "", {}, "w\u00e4n\xF0\x9F\x98\x80", "", ""},
      {"bad\xFF\xC3", longDescription, Bytes(16, 0xAB), "bad\uFFFD\uFFFD", std::string(254, 'd'),
       "AB-AB-AB-AB-AB-AB-AB-AB"},
  };
  for (const Case& c : cases) {
    Row row{};
    LinkAttributes link{.index = 4, .name = c.name, .address = c.address};
    LinkRow(row.data()).Attributes(link, 6, 0, c.description);
    auto r = ReadBack(row);
    EXPECT_EQ(r->InterfaceName(), c.readName);
    EXPECT_EQ(r->InterfaceDescription(), c.readDescription) << c.name;
    EXPECT_EQ(r->AdapterAddress(), c.readAddress) << c.name;
    EXPECT_EQ(r->InterfaceIndex(), 4);
  }
}

// dwSpeed holds 32 bits: faster links than 4.29 Gbit/s read as its largest value, never wrapped.
TEST(LinkRowSpeed, SpeedsPastThirtyTwoBitsHoldAtTheLargest) {
  // 4,294,967,295 is the last speed that fits. One more would wrap to 0, and 10,000,000,000 would
  // wrap to 1,410,065,408, a believable but false speed.
  struct Case {
    uint64_t speed;
    uint32_t dwSpeed;
  } cases[] = {
      {0, 0},
      {10'000'000, 10'000'000},
      {2'500'000'000, 2'500'000'000u},
      {4'294'967'295, 4'294'967'295u},
      {4'294'967'296, 4'294'967'295u},
      {10'000'000'000, 4'294'967'295u},
      {100'000'000'000, 4'294'967'295u},
  };
  for (const Case& c : cases) {
    Row row{};
    LinkRow(row.data()).Attributes(LinkAttributes{.index = 2, .name = "eth0"}, 6, c.speed, "");
    // The comparison is made unsigned because 2,500,000,000 is already past the largest int32_t.
    EXPECT_EQ(static_cast<uint32_t>(ReadBack(row)->Speed()), c.dwSpeed) << c.speed;
  }
}

}  // namespace
