#include <string>

#include "support/ContractFixture.h"

// What the pointer does to a form, run against each run time whose window system has one. Spots
// are pixels of a container's drawable area at 15 twips to the pixel (TestLayouts.h).

namespace {

using Spot = PointerDriver::Spot;

std::string Where(const Spot& at) {
  return at.container + " at " + std::to_string(at.x) + ", " + std::to_string(at.y);
}

// The first event of that kind.
const RecordedEvent* First(const RecordingSink& sink, FormEvent event) {
  for (const RecordedEvent& e : sink.events)
    if (e.event == event) return &e;
  return nullptr;
}

// Each event goes to the control under the pointer, never to its container.
TEST_P(FormsPointerContract, AClickGoesToTheControlUnderThePointerOnly) {
  struct Case {
    const char* container;
    int x, y;
    const char* source;
  } cases[] = {
      {"Main", 15, 25, "Label1"},      {"Main", 150, 25, "Label3"},
      {"Picture1", 12, 5, "Label2"},   {"Picture1", 80, 30, "Picture1"},
      {"Picture2", 12, 5, "Picture2"}, {"Main", 150, 5, "Main"},  // the form's background
  };
  for (const Case& c : cases) {
    sink.events.clear();
    const Spot at{c.container, c.x, c.y};
    Click(at);
    const std::string s = c.source;
    EXPECT_EQ(sink.Sequence(), s + ":MouseDown " + s + ":MouseUp " + s + ":Click") << Where(at);
  }
}

TEST_P(FormsPointerContract, AReleaseElsewhereGoesToThePressedControlAndIsNoClick) {
  driver->Press(*form, {"Main", 15, 25}, 1, 0);
  driver->Release(*form, {"Main", 150, 5}, 1, 0);
  EXPECT_EQ(sink.Sequence(), "Label1:MouseDown Label1:MouseUp");
}

// The release that ends a double click is no second click.
TEST_P(FormsPointerContract, ADoubleClickIsAClickThenADblClick) {
  driver->DoubleClick(*form, {"Main", 150, 5});
  EXPECT_EQ(sink.Sequence(), "Main:MouseDown Main:MouseUp Main:Click Main:DblClick Main:MouseUp");
}

// A label's positions count in twips from its own corner; a picture box's in its scale mode
// from its drawable area's; the form's in twips of its client area.
TEST_P(FormsPointerContract, ButtonsShiftAndPositionsInTheSourcesOwnUnit) {
  Click({"Main", 15, 26}, 2, 1);
  ASSERT_EQ(sink.Sequence(), "Label1:MouseDown Label1:MouseUp Label1:Click");
  for (const RecordedEvent& e : sink.events) {
    if (e.event == FormEvent::MouseMove || e.event == FormEvent::Timer) continue;
    EXPECT_EQ(e.args.Button, 2) << EventName(e.event);
    EXPECT_EQ(e.args.Shift, 1) << EventName(e.event);
    EXPECT_EQ(e.args.X, 75.0f) << EventName(e.event);
    EXPECT_EQ(e.args.Y, 90.0f) << EventName(e.event);
  }
  form->Picture("Picture2")->ScaleMode(ScaleModes::vbPixels);
  sink.events.clear();
  Click({"Picture2", 7, 8}, 4);
  ASSERT_EQ(sink.Sequence(), "Picture2:MouseDown Picture2:MouseUp Picture2:Click");
  const RecordedEvent* down = First(sink, FormEvent::MouseDown);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->args.Button, 4);
  EXPECT_EQ(down->args.X, 7.0f);
  EXPECT_EQ(down->args.Y, 8.0f);
}

TEST_P(FormsPointerContract, MovesGoToTheControlUnderThePointerWithTheButtonsHeld) {
  struct Case {
    const char* container;
    int x, y;
    const char* source;
    float unitsX, unitsY;
  } cases[] = {
      {"Main", 150, 5, "Main", 150 * 15, 5 * 15},
      {"Picture1", 12, 5, "Label2", 22 * 15, 3 * 15},
  };
  for (const Case& c : cases) {
    sink.events.clear();
    const Spot at{c.container, c.x, c.y};
    driver->MoveTo(*form, at);
    ASSERT_FALSE(sink.events.empty()) << Where(at);
    const RecordedEvent& last = sink.events.back();
    EXPECT_EQ(last.source, c.source) << Where(at);
    EXPECT_EQ(last.event, FormEvent::MouseMove) << Where(at) << ": " << EventName(last.event);
    EXPECT_EQ(last.args.Button, 0) << Where(at);
    EXPECT_EQ(last.args.X, c.unitsX) << Where(at);
    EXPECT_EQ(last.args.Y, c.unitsY) << Where(at);
  }
}

}  // namespace
