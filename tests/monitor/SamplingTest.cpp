#include "support/MainFixture.h"

namespace {

using Samples_t = std::vector<int32_t>;

class Sampling : public MainFixture {
 protected:
  // The received figures shown by the graph ticks since `from`, in order.
  std::vector<std::string> ReceivedFigures(size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < forms.log.size(); ++i)
      if (forms.log[i].starts_with("Caption lblBPSr=")) out.push_back(forms.log[i].substr(16));
    return out;
  }
  Samples_t Last(size_t n) {
    Samples_t all = Samples();
    return Samples_t(all.end() - static_cast<ptrdiff_t>(n), all.end());
  }
  // Steady traffic: every read sees `perRead` more bytes each way.
  void Steady(uint64_t perRead) {
    traffic.Set(1000000, 2000000);
    traffic.inPerRead = traffic.outPerRead = perRead;
  }
};

TEST_F(Sampling, HiddenForTenSecondsTheLastTwentySamplesAreFive) {
  Steady(1000);
  Start();
  int readsAtStart = traffic.reads;
  forms.Advance(10000);
  Samples_t expected(80, 0);
  expected.resize(100, 5);
  EXPECT_EQ(Samples(), expected);
  EXPECT_TRUE(ReceivedFigures().empty());
  EXPECT_EQ(traffic.reads - readsAtStart, 20);
}

// Showing at 1300 ms does not restart the graph timer: its next tick is the one due at 1800 ms.
TEST_F(Sampling, TheGraphTimerSleepsWhileHiddenAndKeepsItsSchedule) {
  Steady(1000);
  Start();
  FakeTimer& graph = form().TimerNamed("tmrGraph");
  EXPECT_TRUE(graph.held);
  EXPECT_FALSE(form().TimerNamed("Timer1").held);
  forms.Advance(1300);
  ShowFromIcon();
  EXPECT_FALSE(graph.held);
  forms.Advance(499);
  EXPECT_TRUE(ReceivedFigures().empty());
  forms.Advance(1);
  EXPECT_EQ(ReceivedFigures(), std::vector<std::string>{"0"});
  forms.Click("Label4");
  EXPECT_TRUE(graph.held);
  EXPECT_TRUE(graph.enabled);
}

// Timers due at the same moment tick in creation order, the graph timer first. Graph ticks at
// 3600 ms span the reads at 3000 and 3500 ms.
TEST_F(Sampling, SteadyTrafficShowsTheBytesPerReadAndSamplesThemPlusFive) {
  Steady(1000);
  Start();
  ShowFromIcon();
  forms.Advance(6000);
  EXPECT_EQ(ReceivedFigures(), (std::vector<std::string>{"0", "1000", "1000", "1000", "1000",
                                                         "2000", "1000", "1000", "1000", "1000"}));
  EXPECT_EQ(Caption("lblBPSs"), "1000");
  EXPECT_EQ(Last(12),
            (Samples_t{5, 5, 1005, 1005, 1005, 1005, 1005, 2005, 1005, 1005, 1005, 1005}));
  EXPECT_EQ(Samples().size(), 100u);
}

TEST_F(Sampling, TheFirstVisibleGraphTickShowsZeroAndZero) {
  Steady(1000);
  Start();
  forms.Advance(5000);
  ShowFromIcon();
  size_t mark = forms.log.size();
  forms.Advance(600);
  EXPECT_EQ(ReceivedFigures(mark), std::vector<std::string>{"0"});
  EXPECT_EQ(Caption("lblBPSs"), "0");
}

TEST_F(Sampling, AMinuteHiddenIsReportedAsOneDifference) {
  Steady(1000);
  Start();
  ShowFromIcon();
  forms.Advance(2450);  // the last visible graph tick is at 2400 ms
  forms.Click("Main");
  forms.Advance(60000);
  EXPECT_EQ(Samples(), Samples_t(100, 1005)) << "the last difference, repeated";
  EXPECT_EQ(Caption("lblBPSr"), "1000");

  // The next graph tick, at 63000 ms, sees the 121 reads made from 2500 to 62500 ms.
  ShowFromIcon();
  forms.Advance(600);
  EXPECT_EQ(Caption("lblBPSr"), "121000");
  EXPECT_EQ(Caption("lblBPSs"), "121000");
  EXPECT_EQ(Last(1), Samples_t{121005});
}

// The totals grow by what each interface's counters grew, so a difference is the bytes that
// passed, past 2^31 and 2^32 alike, and never negative; a sample that would not fit 32 bits is
// held at the largest value.
TEST_F(Sampling, DifferencesAreTheBytesThatPassedAndSamplesAreHeldAtTheLargestValue) {
  struct Case {
    const char* name;
    uint64_t before, after;  // the counters seen by two successive graph ticks
    const char* figure;
    int32_t sample;
  } cases[] = {
      {"steady", 1000000, 1001000, "1000", 1005},
      {"across 2^31", 0x7FFFFE0C, 0x800001F4, "1000", 1005},
      {"across 2^32", 0xFFFFFE0C, 0x1000001F4, "1000", 1005},
      {"a counter reset", 1000000, 999000, "0", 5},
      {"the largest sample", 1000000, 1000000 + 2147483642u, "2147483642", INT32_MAX},
      {"a sample past the largest", 1000000, 1000000 + 2147483643u, "2147483643", INT32_MAX},
      {"5 GB in one read", 1000000, 5001000000, "5000000000", INT32_MAX},
      {"a previous total of 0", 0, 1000, "0", 5},
  };
  for (const Case& c : cases) {
    MainRig f;
    f.Start();
    f.ShowFromIcon();
    f.traffic.Set(c.before, c.before);
    f.forms.Tick("Timer1");
    f.forms.Tick("tmrGraph");
    f.traffic.Set(c.after, c.after);
    f.forms.Tick("Timer1");
    f.forms.Tick("tmrGraph");
    f.forms.Tick("Timer1");
    EXPECT_EQ(f.Caption("lblBPSr"), c.figure) << c.name;
    EXPECT_EQ(f.Caption("lblBPSs"), c.figure) << c.name;
    EXPECT_EQ(f.Samples().back(), c.sample) << c.name;
    EXPECT_EQ(f.forms.abandoned, 0) << c.name;
  }
}

// More than 2 GiB while hidden is one difference, as large as what flowed.
TEST_F(Sampling, GigabytesWhileHiddenAreOneDifferenceNeverNegative) {
  Steady(50000000);
  Start();
  ShowFromIcon();
  forms.Advance(2450);
  forms.Click("Main");
  forms.Advance(60000);
  ShowFromIcon();
  forms.Advance(600);
  EXPECT_EQ(Caption("lblBPSr"), "6050000000") << "121 reads of 50 MB";
  EXPECT_EQ(Last(1), Samples_t{INT32_MAX});
}

// Another handler may run inside a tick: in the graph tick's pending events, or while the
// message box of an unreadable table is open. None of them sees History at 99 or 101.
TEST_F(Sampling, HistoryHoldsAHundredSamplesSeenFromAnyOtherHandler) {
  traffic.notSupported = true;
  Start();
  ShowFromIcon();
  std::vector<size_t> sizes;
  auto nestedTick = [&] {
    sizes.push_back(Samples().size());
    forms.Tick("Timer1");
    sizes.push_back(Samples().size());
  };
  forms.onDoEvents = nestedTick;
  forms.onMsgBox = nestedTick;
  forms.Advance(3000);
  EXPECT_GT(sizes.size(), 8u);
  EXPECT_EQ(sizes, std::vector<size_t>(sizes.size(), 100));
  EXPECT_EQ(Samples().size(), 100u);
}

// The error reaches the run time, which abandons the tick before it samples.
TEST_F(Sampling, ATickWhoseRefreshFailsIsAbandonedWhole) {
  Steady(1000);
  Start();
  ShowFromIcon();
  forms.Advance(1500);
  Samples_t before = Samples();
  size_t calls = shell.calls.size();
  traffic.throws = true;
  forms.Tick("Timer1");
  EXPECT_EQ(forms.abandoned, 1);
  EXPECT_EQ(Samples(), before);
  EXPECT_EQ(shell.calls.size(), calls);

  traffic.throws = false;
  forms.Tick("Timer1");
  EXPECT_EQ(Samples().size(), 100u);
  EXPECT_EQ(shell.calls.size(), calls + 1);
}

TEST_F(Sampling, AGraphTickThatEndsTheProgramMeanwhileDrawsNoMore) {
  Start();
  ShowFromIcon();
  forms.onDoEvents = [&] { forms.Raise("Label4", FormEvent::MouseUp, MouseArgs{.Button = 2}); };
  int draws = form().SurfaceNamed("Picture2").clsCount;
  forms.Tick("tmrGraph");
  EXPECT_TRUE(forms.ended);
  EXPECT_EQ(form().SurfaceNamed("Picture2").clsCount, draws);
}

TEST_F(Sampling, AGraphTickDrawsAfterPendingEvents) {
  Start();
  ShowFromIcon();
  int draws = form().SurfaceNamed("Picture2").clsCount;
  forms.onDoEvents = [&] { EXPECT_EQ(form().SurfaceNamed("Picture2").clsCount, draws); };
  forms.Tick("tmrGraph");
  EXPECT_EQ(form().SurfaceNamed("Picture2").clsCount, draws + 1);
}

}  // namespace
