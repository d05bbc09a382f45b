#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iphelper/CIpHelper.h"
#include "windows/system/WindowsIfTable.h"

namespace {

struct Messages {
  std::vector<std::string> shown;
  auto Box() {
    return [this](const std::string& prompt, const std::string&) { shown.push_back(prompt); };
  }
};

TEST(WindowsIfTable, TheRealTableReadsCompleteWithTheLoopbackRow) {
  Messages messages;
  CIpHelper ipHelper(WindowsGetIfTable, messages.Box());
  auto interfaces = ipHelper.Interfaces();
  ASSERT_GT(interfaces->Count(), 0);
  int32_t loopbacks = 0, received = 0;
  for (int32_t i = 1; i <= interfaces->Count(); ++i) {
    loopbacks += interfaces->Item(i)->InterfaceType() == 24;
    received = static_cast<int32_t>(static_cast<uint32_t>(received) +
                                    static_cast<uint32_t>(interfaces->Item(i)->OctetsReceived()));
  }
  EXPECT_EQ(loopbacks, 1);
  EXPECT_EQ(ipHelper.BytesReceived(), received);
  EXPECT_TRUE(messages.shown.empty());
}

struct FailingTable {
  const char* what;
  uint32_t sizeCall;  // 0: the real call
  uint32_t fillCall;
  size_t messagesPerRead;
};

// A table that cannot be read gives the message box once per read and nothing else.
TEST(WindowsIfTable, FailingCallsAroundTheRealOne) {
  const FailingTable cases[] = {
      {"not supported", 50, 0, 1},
      {"the fill fails", 0, 122, 0},
      {"the fill is refused", 0, 87, 0},
  };
  for (const FailingTable& c : cases) {
    SCOPED_TRACE(c.what);
    Messages messages;
    CIpHelper ipHelper(
        [&](uint8_t* table, uint32_t* size, int32_t order) {
          uint32_t forced = table ? c.fillCall : c.sizeCall;
          uint32_t real = WindowsGetIfTable(table, size, order);
          return forced ? forced : real;
        },
        messages.Box());
    for (int read = 1; read <= 3; ++read) {
      EXPECT_EQ(ipHelper.Interfaces()->Count(), 0);
      EXPECT_EQ(ipHelper.BytesReceived(), 0);
      EXPECT_EQ(ipHelper.BytesSent(), 0);
      EXPECT_EQ(messages.shown.size(), c.messagesPerRead * read);
    }
    for (const std::string& m : messages.shown)
      EXPECT_EQ(m, "IP Helper is not supported by this system.");
  }
}

}  // namespace
