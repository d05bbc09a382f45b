#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "monitor/Main.h"
#include "support/FakeForms.h"
#include "support/NullPlatform.h"
#include "support/RecordingShell.h"
#include "support/RecordingWindowPos.h"
#include "support/TrafficTable.h"

// Main on the recording forms run time of a 1024 x 768 screen at 15 twips per pixel, with a
// recording shell and SetWindowPos, one interface whose 64-bit counters the test drives, and a
// registry and operating system with nothing in them. Start() creates Main and runs its start-up.
struct MainRig {
  static constexpr uint32_t kDoubleClick = 515;

  void Start() {
    main = std::make_unique<Main>(MainPlatform{.forms = forms,
                                               .getIfTable = traffic.Fn(),
                                               .readCounters = traffic.CountersFn(),
                                               .shellNotifyIcon = shell.Fn(),
                                               .setWindowPos = windowPos.Fn(),
                                               .registry = registry,
                                               .os = os});
    main->Run();
  }

  FakeForm& form() { return forms.form(); }
  std::string Caption(const std::string& control) { return form().ControlNamed(control).caption; }
  std::vector<int32_t> Samples() {
    std::vector<int32_t> out;
    for (int32_t sample : *main->History()) out.push_back(sample);
    return out;
  }
  // Shows the window the way the user does, through the notification icon.
  void ShowFromIcon() { forms.IconMessage(kDoubleClick); }

  FakeForms forms;
  RecordingShell shell{forms.log};
  RecordingWindowPos windowPos{forms.log};
  TrafficTable traffic;
  std::shared_ptr<EmptyRegistry> registry = std::make_shared<EmptyRegistry>();
  EmptyOs os;
  std::unique_ptr<Main> main;
};

class MainFixture : public ::testing::Test, public MainRig {};
