#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "support/RecordingSink.h"
#include "windows/Win32.h"
#include "windows/forms/Win32Form.h"
#include "windows/forms/Win32FormsRuntime.h"

// Why Wine cannot show windows here (it needs an X server); empty when it can.
std::string WithoutDisplay();

#define SKIP_WITHOUT_DISPLAY()                                                       \
  do {                                                                               \
    if (const std::string why = WithoutDisplay(); !why.empty()) GTEST_SKIP() << why; \
  } while (0)

// Shell_NotifyIconA for the tests' run time: it notes the message of every call and succeeds.
int __stdcall TestShell(unsigned long dwMessage, void* lpData);
std::vector<unsigned long>& TestShellCalls();

class Win32FormTestBase : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_DISPLAY(); }

  Win32FormsRuntime runtime{"WirewatchTest", TestShell};
  RecordingSink sink;

  std::unique_ptr<Win32Form> Make(const FormLayout& layout);
  std::unique_ptr<Win32Form> MakeMain();
};

// Lets the thread's messages run for `milliseconds`.
void Pump(int milliseconds);
// The open message box of this thread, if any.
HWND OpenMessageBox();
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
