#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "support/MainFixture.h"

namespace {

// Interfaces whose counters run on in 64 bits while the table shows their low 32 bits, as the
// platform's table does: after every read each counter moves on by its step.
struct WrappingRows {
  struct Counter {
    uint64_t in, out, inStep, outStep;
  };
  std::vector<Counter> rows;
  uint64_t servedIn = 0, servedOut = 0;  // the 64-bit sums behind the latest read
  std::function<void()> onRead;          // after a read has been served

  GetIfTableFn Fn() {
    return [this](uint8_t* buffer, uint32_t* size, int32_t order) {
      std::vector<IfRow> table;
      for (const Counter& c : rows)
        table.push_back(IfRow{.index = static_cast<uint32_t>(table.size() + 1),
                              .inOctets = static_cast<uint32_t>(c.in),
                              .outOctets = static_cast<uint32_t>(c.out)});
      ScriptedIfTable scripted;
      scripted.table = IfTableBuilder::Build(table);
      uint32_t result = scripted(buffer, size, order);
      if (buffer && result == IfTable::NO_ERROR) {
        servedIn = servedOut = 0;
        for (Counter& c : rows) {
          servedIn += c.in;
          servedOut += c.out;
          c.in += c.inStep;
          c.out += c.outStep;
        }
        if (onRead) onRead();
      }
      return result;
    };
  }
};

struct WrapRig : MainRig {
  void StartWith(GetIfTableFn table) {
    main = std::make_unique<Main>(MainPlatform{.forms = forms,
                                               .getIfTable = std::move(table),
                                               .readCounters = {},
                                               .shellNotifyIcon = shell.Fn(),
                                               .setWindowPos = windowPos.Fn(),
                                               .registry = registry,
                                               .os = os});
    main->Run();
  }
};

int32_t ExpectedSample(uint64_t figure) {
  return static_cast<int32_t>(std::min<uint64_t>(figure + 5, std::numeric_limits<int32_t>::max()));
}

// Three interfaces on the timers' own schedule for a minute, about 400 MB received per read:
// the 32-bit received total passes 2^31 and wraps at 2^32 a dozen times, while one row wraps
// on its own, one sits just below 2^32 and the sum wraps where no single row does. Every
// figure a graph tick shows is the bytes that passed between the reads it compares, by the
// 64-bit count behind the table, and every sample is the latest figure plus 5. The window is
// hidden for a while, so one figure spans four reads.
TEST(CounterWrap, FiguresAndSamplesAreTheBytesThatPassedAcrossManyWraps) {
  WrapRig rig;
  WrappingRows traffic;
  traffic.rows = {{0x7FFF0000, 0xFFFFFF00, 300000007, 250000001},
                  {0xFFFFFFF0, 0xFFFFFFF0, 0, 0},
                  {0x10000000, 0x00000100, 111111111, 0}};

  bool shown = false;
  uint64_t prevIn = 0, prevOut = 0;  // behind the totals of the previous visible graph tick
  uint64_t figureIn = 0;             // the latest received figure
  uint64_t figureAtLastRead = 0;     // the figure the sample of the latest tick was made of
  int graphTicks = 0, sampleChecks = 0;
  std::vector<uint64_t> figures;

  rig.forms.onDoEvents = [&] {  // inside each visible graph tick, after the captions
    uint64_t in = traffic.servedIn, out = traffic.servedOut;
    figureIn = graphTicks == 0 ? 0 : in - prevIn;
    uint64_t figureOut = graphTicks == 0 ? 0 : out - prevOut;
    prevIn = in;
    prevOut = out;
    ++graphTicks;
    figures.push_back(figureIn);
    ASSERT_LT(figureIn, uint64_t{1} << 31) << "the schedule spans too much for 32-bit figures";
    EXPECT_EQ(rig.Caption("lblBPSr"), std::to_string(figureIn)) << "graph tick " << graphTicks;
    EXPECT_EQ(rig.Caption("lblBPSs"), std::to_string(figureOut)) << "graph tick " << graphTicks;
  };
  traffic.onRead = [&] {  // in a Timer1 tick: the previous tick's sample is the newest
    if (!shown) return;
    if (sampleChecks++ > 0) {
      EXPECT_EQ(rig.Samples().back(), ExpectedSample(figureAtLastRead)) << "at " << rig.forms.now;
    }
    figureAtLastRead = figureIn;
  };

  rig.StartWith(traffic.Fn());
  rig.ShowFromIcon();
  shown = true;
  rig.forms.Advance(30000);
  rig.forms.Click("Main");
  rig.forms.Advance(1500);
  rig.ShowFromIcon();
  rig.forms.Advance(30000);

  EXPECT_GT(traffic.servedIn / (uint64_t{1} << 32), 12u) << "too few wraps to prove anything";
  EXPECT_GT(graphTicks, 90);
  EXPECT_GT(sampleChecks, 110);
  EXPECT_TRUE(std::count(figures.begin(), figures.end(), 2 * 411111118ull) > 0)
      << "no graph tick spanned two reads";
  EXPECT_TRUE(std::count(figures.begin(), figures.end(), 4 * 411111118ull) == 1)
      << "the hidden span is not one figure";
  EXPECT_EQ(rig.forms.abandoned, 0);
}

}  // namespace
