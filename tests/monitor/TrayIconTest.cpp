#include <cctype>
#include <cstddef>
#include <cstring>

#include "runtime/NumberFormat.h"
#include "support/MainFixture.h"

namespace {

struct Totals {
  uint64_t received, sent;
};

struct ImageCase {
  const char* name;
  std::vector<Totals> ticks;  // the totals that each Timer1 tick reads, in order
  int32_t image;              // the picture sent by the last tick; 0: no shell call
};

// GoogleTest prints the parameter of a failing case with this operator, which it finds because it
// stands in the namespace of the type.
std::ostream& operator<<(std::ostream& os, const ImageCase& c) {
  return os << c.name;
}

class TrayImages : public MainFixture, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(TrayImages, LastTickSendsItsPictureOrNothing) {
  Start();
  size_t mark = 0;
  for (const Totals& t : GetParam().ticks) {
    traffic.Set(t.received, t.sent);
    // Taken anew before each tick, so that only the calls of the last tick are examined.
    mark = shell.calls.size();
    forms.Tick("Timer1");
  }
  std::vector<RecordingShell::Call> sent(shell.calls.begin() + mark, shell.calls.end());
  if (GetParam().image == 0) {
    EXPECT_TRUE(sent.empty());
    return;
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, NotifyIcon::NIM_MODIFY);
  EXPECT_EQ(sent[0].data.hIcon, FakeImageList::Handle(GetParam().image));
  // The record's fixed fields travel unchanged with every call.
  EXPECT_EQ(std::memcmp(&sent[0].data, &shell.calls[0].data, offsetof(NOTIFYICONDATA, hIcon)), 0);
}

constexpr uint64_t kNearTop = 0x7FFFFFF0;

INSTANTIATE_TEST_SUITE_P(
    Cases, TrayImages,
    ::testing::Values(
        ImageCase{"first tick with traffic keeps both lit", {{100, 100}}, 4},
        ImageCase{"only received grew", {{100, 100}, {200, 100}}, 2},
        ImageCase{"only sent grew", {{100, 100}, {100, 200}}, 3},
        ImageCase{"both grew", {{100, 100}, {200, 200}}, 4},
        ImageCase{"idle after both", {{100, 100}, {100, 100}}, 1},
        ImageCase{"idle after received", {{100, 100}, {200, 100}, {200, 100}}, 1},
        ImageCase{"idle after sent", {{100, 100}, {100, 200}, {100, 200}}, 1},
        ImageCase{"idle on idle", {{100, 100}, {100, 100}, {100, 100}}, 0},
        // A counter that went back was reset: it adds nothing, and counts on from there.
        ImageCase{"a counter reset", {{500, 100}, {400, 100}}, 1},
        ImageCase{"a counter reset while sent grew", {{500, 100}, {400, 200}}, 3},
        ImageCase{"counting on after a reset", {{500, 100}, {400, 100}, {450, 100}}, 2},
        ImageCase{"a total past 2^31 still grows", {{kNearTop, 100}, {kNearTop + 32, 200}}, 4},
        ImageCase{"a total past 2^32 still grows", {{0xFFFFFFF0, 100}, {0x100000010, 100}}, 2},
        ImageCase{"totals of 0 from start-up", {{0, 0}}, 1}),
    [](const ::testing::TestParamInfo<ImageCase>& param) {
      std::string name = param.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Start-up makes the first shell call, so LastTip has a record to read even before a tick.
class Tray : public MainFixture {
 protected:
  void SetUp() override { Start(); }
  std::string LastTip() { return RecordingShell::Tip(shell.calls.back().data); }
};

// The totals only grow, so the cases come in growing order, one tick each.
TEST_F(Tray, TotalsGoToTheLabelsAndTheTipGroupedInTheLocale) {
  struct Case {
    uint64_t received, sent;
    const char* separator;
    const char* receivedText;
    const char* sentText;
  } cases[] = {
      {0, 0, ",", "", ""},
      {1234567, 89, ",", "1,234,567", "89"},
      {1234567, 1000, ".", "1.234.567", "1.000"},
      {3245353034, 4294967301, ",", "3,245,353,034", "4,294,967,301"},
      {999999999999, 999999999999, ",", "999,999,999,999", "999,999,999,999"},
  };
  for (const Case& c : cases) {
    forms.groupSeparator = c.separator;
    traffic.Set(c.received, c.sent);
    forms.Tick("Timer1");
    EXPECT_EQ(Caption("lblRecv"), c.receivedText);
    EXPECT_EQ(Caption("lblSent"), c.sentText);
    EXPECT_EQ(LastTip(),
              std::string("Bytes received: ") + c.receivedText + "\r\nBytes sent: " + c.sentText);
    // Spaces pad the field behind the NUL.
    const char* field = shell.calls.back().data.szTip;
    size_t nul = LastTip().size();
    EXPECT_EQ(std::string(field + nul + 1, field + 64), std::string(63 - nul, ' '));
  }
}

TEST_F(Tray, IdleOnTheIdlePictureStillRewritesTheLabels) {
  traffic.Set(5000, 7000);
  forms.Tick("Timer1");
  // This second tick sees no growth and switches to picture 1; only the third one has nothing to
  // send.
  forms.Tick("Timer1");
  std::string tip = LastTip();
  EXPECT_EQ(shell.calls.back().data.hIcon, FakeImageList::Handle(1));
  EXPECT_EQ(tip, "Bytes received: 5,000\r\nBytes sent: 7,000");
  size_t mark = forms.log.size(), calls = shell.calls.size();
  forms.Tick("Timer1");
  EXPECT_EQ(shell.calls.size(), calls);
  EXPECT_EQ(std::vector<std::string>(forms.log.begin() + mark, forms.log.end()),
            (std::vector<std::string>{"Caption lblRecv=5,000", "Caption lblSent=7,000"}));
}

// Both lines stay whole as long as the field can hold them: with digit groups up to
// 999,999,999,999 each, and past that without groups, up to 15 digits each. A separator of
// several bytes (the ANSI code page is UTF-8) takes the groups away sooner.
TEST(TrayTip, BothTotalsStayWholeAndTheNulInsideTheField) {
  struct Case {
    uint64_t total;
    const char* separator;
    const char* number;  // each line's, as shown
  } cases[] = {
      {999999999999, ",", "999,999,999,999"},         {1000000000000, ",", "1000000000000"},
      {999999999999999, ",", "999999999999999"},      {4294967, "\u202f", "4\u202f294\u202f967"},
      {4294967295, "\u202f", "4294967295"},           {999999999999, "\u202f", "999999999999"},
      {999999999999, "\u00a0\u00a0", "999999999999"},
  };
  for (const Case& c : cases) {
    MainRig f;
    f.Start();
    f.forms.groupSeparator = c.separator;
    f.traffic.Set(c.total, c.total);
    f.forms.Tick("Timer1");
    EXPECT_EQ(RecordingShell::Tip(f.shell.calls.back().data),
              std::string("Bytes received: ") + c.number + "\r\nBytes sent: " + c.number)
        << c.total << " with separator " << c.separator;
    EXPECT_EQ(f.Caption("lblRecv"), FormatGrouped(c.total, c.separator)) << "the window groups";
  }
}

// Past 15 digits nothing keeps both whole: the text is cut on a character boundary so that the
// NUL stays inside the field.
TEST(TrayTip, TheWidestTotalsKeepTheNulInsideTheField) {
  MainRig f;
  f.Start();
  f.traffic.Set(UINT64_MAX, UINT64_MAX);
  f.forms.Tick("Timer1");
  const NOTIFYICONDATA& d = f.shell.calls.back().data;
  const char* nul = static_cast<const char*>(std::memchr(d.szTip, 0, sizeof d.szTip));
  ASSERT_NE(nul, nullptr);
  const std::string full = "Bytes received: 18446744073709551615\r\nBytes sent: ";
  EXPECT_EQ(std::string(d.szTip, nul),
            full + std::string("18446744073709551615").substr(0, 63 - full.size()));
}

}  // namespace
