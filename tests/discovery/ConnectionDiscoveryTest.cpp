#include "support/DiscoveryFixture.h"

namespace discovery_test {
namespace {

constexpr uint32_t kUp = IfTable::MIB_IF_OPER_STATUS_OPERATIONAL;
// Fails the above-three test that decides whether an interface is connected, where kUp passes it.
constexpr uint32_t kDisconnected = 2;

TEST_F(DiscoveryTest, TheMatchedConnectionShowsItsNameAndSpeed) {
  AddNetwork("1", "Example NIC", "Office LAN");
  struct Case {
    uint32_t speed;
    const char* caption;
  } cases[] = {
      {100000000, "Office LAN\n (100 Mbps)"},
      {1000000000, "Office LAN\n (1000 Mbps)"},
      {5500000, "Office LAN\n (6 Mbps)"},
      {400000, "Office LAN\n (0 Mbps)"},
      {0, "Office LAN"},
      {0x80000000u, "Office LAN\n (2147 Mbps)"},  // the field is unsigned
      {0xFFFFFFFFu, "Office LAN\n (4295 Mbps)"},
  };
  for (const Case& c : cases) {
    Table({Interface("Example NIC", kUp, c.speed)});
    EXPECT_EQ(Discover(), c.caption) << "speed " << c.speed;
  }
}

// A name that carries bidirectional controls or line breaks cannot turn the speed text after it
// round or push it out of the label; any other name is shown byte for byte.
TEST_F(DiscoveryTest, ANamesControlsAndLineBreaksDoNotReachTheSpeedText) {
  struct Case {
    const char* name;
    const char* caption;
  } cases[] = {
      {"\u202EOffice LAN", "Office LAN\n (100 Mbps)"},
      {"Office \u202ALAN\u202C \u2067x\u2069\u200F", "Office LAN x\n (100 Mbps)"},
      {"\u202BOffice\u202D\u2066\u2068LAN\u061C\u200E", "OfficeLAN\n (100 Mbps)"},
      {"Office\nLAN\r\n\n\n", "Office LAN    \n (100 Mbps)"},
      {"Office\u2028LAN\u2029\u0085\v\f", "Office LAN    \n (100 Mbps)"},
      {"Office LAN", "Office LAN\n (100 Mbps)"},
      {"B\xFCro \xE2\x80 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
       "B\xFCro \xE2\x80 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n (100 Mbps)"},
  };
  Table({Interface("Example NIC", kUp, 100000000)});
  for (const Case& c : cases) {
    AddNetwork("1", "Example NIC", c.name);
    EXPECT_EQ(Discover(), c.caption) << c.name;
  }
}

// Where the platform reads the speed wider than the table's 32 bits, the caption has it whole.
TEST_F(DiscoveryTest, TodaysLinkSpeedsComeFromThePlatformsWideRead) {
  AddNetwork("1", "Example NIC", "Office LAN");
  struct Case {
    uint64_t speed;
    const char* caption;
  } cases[] = {
      {10000000, "Office LAN\n (10 Mbps)"},       {1000000000, "Office LAN\n (1000 Mbps)"},
      {2500000000, "Office LAN\n (2500 Mbps)"},   {5000000000, "Office LAN\n (5000 Mbps)"},
      {10000000000, "Office LAN\n (10000 Mbps)"}, {25000000000, "Office LAN\n (25000 Mbps)"},
      {40000000000, "Office LAN\n (40000 Mbps)"}, {100000000000, "Office LAN\n (100000 Mbps)"},
  };
  for (const Case& c : cases) {
    IfRow row = Interface("Example NIC", kUp, static_cast<uint32_t>(c.speed));  // as it wraps
    row.index = 3;
    Table({row});
    linkSpeeds = {{3, c.speed}};
    EXPECT_EQ(Discover(), c.caption) << "speed " << c.speed;
  }
}

TEST_F(DiscoveryTest, DescriptionsMatchByExactTrimmedPrefix) {
  struct Case {
    const char* card;
    const char* interface;
    bool matches;
  } cases[] = {
      {"Example Fast Ethernet", "Example Fast Ethernet - Packet Scheduler Miniport", true},
      {"Example Fast Ethernet", "Example Fast Ethernet", true},
      {"Example Fast Ethernet", "example fast ethernet", false},
      {"Example Fast Ethernet", "The Example Fast Ethernet", false},
      {"Example Fast Ethernet - Packet", "Example Fast Ethernet", false},
      {"Example Fast Ethernet   ", "Example Fast Ethernet", true},
      {"  Example Fast Ethernet", "   Example Fast Ethernet #2", true},
      {"Example Fast Ethernet\t", "Example Fast Ethernet 2", false},
      {"", "Anything", true},
      {"   ", "Anything", true},
      {"", "", false},
      {"", "   ", false},
  };
  // Each round overwrites the values of the same card, so one description is in force at a time.
  // Speed 0 tells the outcomes apart: a match shows the bare name, while the fallback keeps its
  // "(0 Mbps)". Spaces are trimmed on both sides but a tab is not, and an empty card description
  // matches whatever interface description is not blank.
  for (const Case& c : cases) {
    AddNetwork("1", c.card, "Office LAN");
    Table({Interface(c.interface, kUp, 0)});
    EXPECT_EQ(Discover(), c.matches ? "Office LAN" : "Local Area Network\n (0 Mbps)")
        << "card [" << c.card << "] interface [" << c.interface << "]";
  }
}

TEST_F(DiscoveryTest, OnlyAStatusAboveThreeCountsAsConnected) {
  AddNetwork("1", "Example NIC", "Office LAN");
  struct Case {
    uint32_t status;
    bool connected;
  } cases[] = {{1, false}, {2, false}, {3, false}, {4, true}, {5, true}, {0x80000000u, false}};
  // The status is compared as a signed number, so 0x80000000 is negative and not above three. The
  // fallback takes its speed from the first row even though that row is not connected.
  for (const Case& c : cases) {
    Table({Interface("Example NIC", c.status, 10000000)});
    EXPECT_EQ(Discover(), c.connected ? "Office LAN\n (10 Mbps)" : "Local Area Network\n (10 Mbps)")
        << "status " << c.status;
  }
}

TEST_F(DiscoveryTest, TheLastConnectedMatchInTableOrderWins) {
  AddNetwork("1", "Example NIC", "Office LAN");
  Table({Interface("Example NIC #1", kUp, 10000000), Interface("Other NIC", kUp, 1000000),
         Interface("Example NIC #2", kUp, 100000000)});
  EXPECT_EQ(Discover(), "Office LAN\n (100 Mbps)");

  // A later row that matches but is disconnected does not replace the earlier match.
  Table({Interface("Example NIC #1", kUp, 10000000),
         Interface("Example NIC #2", kDisconnected, 100000000)});
  EXPECT_EQ(Discover(), "Office LAN\n (10 Mbps)");
}

TEST_F(DiscoveryTest, TheCardEnumeratedLaterWins) {
  AddNetwork("1", "Alpha NIC", "Alpha LAN");
  AddNetwork("2", "Beta NIC", "Beta LAN");
  // The rows stand in the opposite order to the cards, so this result can only come from the order
  // of the cards.
  Table({Interface("Beta NIC", kUp, 100000000), Interface("Alpha NIC", kUp, 10000000)});
  EXPECT_EQ(Discover(), "Beta LAN\n (100 Mbps)");

  // A later card whose interface is disconnected leaves the earlier caption.
  Table({Interface("Beta NIC", kDisconnected, 100000000), Interface("Alpha NIC", kUp, 10000000)});
  EXPECT_EQ(Discover(), "Alpha LAN\n (10 Mbps)");
}

TEST_F(DiscoveryTest, NoMatchFallsBackToTheFirstInterfacesSpeed) {
  AddNetwork("1", "Example NIC", "Office LAN");
  // Neither description begins with "Example NIC", so the speed is that of the first row, 10 Mbps,
  // and not of the faster second one.
  Table({Interface("Loopback", kUp, 10000000), Interface("Other NIC", kUp, 100000000)});
  EXPECT_EQ(Discover(), "Local Area Network\n (10 Mbps)");
}

TEST_F(DiscoveryTest, AnUnreadableCardListGivesTheFallbackAndWritesNothing) {
  AddConnection("svc1", "Office LAN", "NET\\svc1", 1);
  Table({Interface("Example NIC", kUp, 10000000)});
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"missing", [] {}},
      {"without subkeys", [&] { store->RegCloseKey(Key(kCards)); }},
      {"denied",
       [&] {
         AddCard("1", "svc1", "Example NIC");
         store->denied = {kCards};
       }},
  };
  // The cases build on each other in this order: no list at all, then an empty list key, then a
  // list with a card that may not be opened. ShowIcon starts at 1, so a card that was read after
  // all would show up as a write and a restart.
  for (const Case& c : cases) {
    c.arrange();
    EXPECT_EQ(Discover(), "Local Area Network\n (10 Mbps)") << c.what;
    EXPECT_EQ(Count("set "), 0) << c.what;
    EXPECT_EQ(Count("write "), 0) << c.what;
    EXPECT_EQ(Count("shell "), 0) << c.what;
    EXPECT_EQ(ShowIcon("svc1"), 1u) << c.what;
  }
}

TEST_F(DiscoveryTest, NoInterfacesLeaveTheCaptionEmpty) {
  AddNetwork("1", "Example NIC", "Office LAN");
  // Without a call to Table() the fixture's table has no rows, so there is not even a first row
  // for the fallback.
  EXPECT_EQ(Discover(), "");
}

// The count is taken once per connection; a position that has gone when its properties are read
// counts as a connected match without a speed.
TEST_F(DiscoveryTest, APositionGoneAfterTheCountMatchesWithoutSpeed) {
  AddNetwork("1", "Example NIC", "Office LAN");
  // No row here begins with "Example NIC", so the match can only come from the second position,
  // which the first table has and the second lacks.
  table.sequence = {IfTableBuilder::Build({Interface("Other NIC", kUp, 1000000),
                                           Interface("Other NIC", kUp, 1000000)}),
                    IfTableBuilder::Build({Interface("Other NIC", kUp, 1000000)})};
  EXPECT_EQ(Discover(), "Office LAN");
}

// A connection whose name is blank, or cannot be read, still matches, and is shown by the name
// of the fallback with its own interface's speed: the label never starts with an empty line.
TEST_F(DiscoveryTest, AConnectionWithoutANameIsShownAsTheFallbackName) {
  struct Case {
    const char* what;
    std::optional<std::string> name;  // none: no connection key at all
    uint32_t speed;
    const char* caption;
  } cases[] = {
      {"no connection key", std::nullopt, 100000000, "Local Area Network\n (100 Mbps)"},
      {"no connection key, no speed", std::nullopt, 0, "Local Area Network"},
      {"no Name value", "", 10000000, "Local Area Network\n (10 Mbps)"},
      {"a blank Name", "  ", 10000000, "Local Area Network\n (10 Mbps)"},
  };
  for (const Case& c : cases) {
    store->RegDeleteKeyA(Registry::HKEY_LOCAL_MACHINE, Connection("svc1").c_str());
    AddCard("1", "svc1", "Example NIC");
    if (c.name && !c.name->empty()) SetString(Connection("svc1"), "Name", *c.name);
    if (c.name) SetString(Connection("svc1"), "PnpInstanceID", "NET\\svc1");
    Table({Interface("Other NIC", kUp, 1000000000), Interface("Example NIC", kUp, c.speed)});
    EXPECT_EQ(Discover(), c.caption) << c.what;
    EXPECT_EQ(Count("shell "), 0) << c.what;
  }
}

TEST_F(DiscoveryTest, TheToolPathIsPreparedBeforeTheRegistryIsRead) {
  AddNetwork("1", "Example NIC", "Office LAN");
  Discover();
  // Stops the test before the two lookups below could read past the end of a short log.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "env windir");
  EXPECT_EQ(events[1], "open " + kCards);
}

}  // namespace
}  // namespace discovery_test
