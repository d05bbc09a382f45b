#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "win32/Win32Form.h"
#include "win32/Win32FormsRuntime.h"
#include "windows/Win32.h"

// Windows need an X server under Wine.
#define SKIP_WITHOUT_DISPLAY()                                                    \
  do {                                                                            \
    const char* display = std::getenv("DISPLAY");                                 \
    if (!display || !*display) GTEST_SKIP() << "no X display for Wine's windows"; \
  } while (0)

struct RecordedEvent {
  std::string source;
  FormEvent event;
  MouseArgs args;
};

// Records every event; `then` runs after each one is recorded.
class RecordingSink : public FormEventSink {
 public:
  std::vector<RecordedEvent> events;
  std::function<void(const std::string&, FormEvent, const MouseArgs&)> then;

  void OnEvent(const std::string& source, FormEvent event, const MouseArgs& args) override {
    events.push_back({source, event, args});
    if (then) then(source, event, args);
  }
  int Count(const std::string& source, FormEvent event) const {
    int n = 0;
    for (const RecordedEvent& e : events) n += e.source == source && e.event == event;
    return n;
  }
  std::string Sequence() const;  // "Label4:MouseDown Label4:MouseUp ..."
};

const char* EventName(FormEvent event);

class Win32FormTestBase : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_DISPLAY(); }

  Win32FormsRuntime runtime{"WirewatchTest"};
  RecordingSink sink;

  std::unique_ptr<Win32Form> Make(const FormLayout& layout);
  std::unique_ptr<Win32Form> MakeMain();
};

// Lets the thread's messages run for `milliseconds`.
void Pump(int milliseconds);
// The picture box `name` of the form, a child window titled with its name.
HWND Child(const Win32Form& form, const char* name);
// A child window's rectangle in its parent's client pixels.
RECT RectInParent(HWND child);
// The client area as it is on screen, 0x00BBGGRR per pixel, rows top down.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
Pixels Capture(HWND window);
std::string RectText(const RECT& r);
