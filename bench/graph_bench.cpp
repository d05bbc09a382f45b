/*
 * Times clsLineGraph::Draw over a fixed set of samples, once without the grid and once with it.
 * The graph is set up before the loop, so an iteration is one Draw and nothing else.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "graph/clsLineGraph.h"

namespace {

// A picture box that draws nothing: what remains is the graph's own cost per Draw.
class NullSurface : public Surface {
 public:
  bool AutoRedraw() const override { return true; }
  void AutoRedraw(bool) override {}
  void Cls() override {}
  int32_t BorderStyle() const override { return 0; }
  int32_t ScaleMode() const override { return ScaleModes::vbPixels; }
  void ScaleMode(int32_t) override {}
  uint32_t BackColor() const override { return 0; }
  void BackColor(uint32_t) override {}
  float ScaleWidth() const override { return 160; }
  float ScaleHeight() const override { return 50; }
  void Line(float x1, float y1, float x2, float y2, uint32_t) override {
    // Using the sum obliges the compiler to work out the coordinates, although nothing is drawn
    // with them.
    benchmark::DoNotOptimize(x1 + y1 + x2 + y2);
  }
  void Box(float x1, float y1, float x2, float y2, uint32_t) override {
    benchmark::DoNotOptimize(x1 + y1 + x2 + y2);
  }
};

// The monitor's configuration: 100 samples, no border, no grid.
void BM_Draw100Samples(benchmark::State& state) {
  auto data = std::make_shared<Collection<int32_t>>();
  // Gives the same jagged line on every run, within 0 to 119: 0, 37, 74, 111, then 148 % 120 = 28.
  for (int32_t i = 0; i < 100; ++i) data->Add(i * 37 % 120);
  clsLineGraph graph;
  graph.PictureBox(std::make_shared<NullSurface>());
  graph.DataCollection(data);
  graph.PicForeground(0xFFFFFF);
  graph.GridVisible(state.range(0) != 0);
  for (auto _ : state) graph.Draw();
}
BENCHMARK(BM_Draw100Samples)->ArgName("grid")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
