#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "discovery/modEnum.h"
#include "graph/clsLineGraph.h"
#include "iphelper/CIpHelper.h"
#include "monitor/TrafficSampler.h"
#include "monitor/TrayIcon.h"
#include "platform/Forms.h"
#include "platform/IfCounters.h"
#include "platform/IfTable.h"
#include "platform/NotifyIcon.h"
#include "platform/OsServices.h"
#include "platform/Registry.h"
#include "platform/WindowPos.h"
#include "runtime/Collection.h"

// What Main needs from the platform. The referenced objects must outlive Main.
struct MainPlatform {
  FormsRuntime& forms;
  GetIfTableFn getIfTable;
  // The interfaces' counters for the totals; none: they are taken from the table's rows.
  ReadIfCountersFn readCounters;
  ShellNotifyIconFn shellNotifyIcon;
  SetWindowPosFn setWindowPos;
  std::shared_ptr<RegistryApi> registry;
  OsServices& os;
};

// The monitor window: start-up and shutdown, the two sampling timers, the notification icon and
// the window's visibility. Constructing it creates the window, hidden; Run raises its load event
// and runs the program until it ends.
class Main : public FormEventSink {
 public:
  explicit Main(MainPlatform platform);
  ~Main() override;
  Main(const Main&) = delete;
  Main& operator=(const Main&) = delete;

  // Hands the window to the forms run time; returns the program's exit code.
  int Run();

  // Sets the window state to normal, then hides the window.
  void Hide_me();

  void OnEvent(const std::string& source, FormEvent event, const MouseArgs& args) override;

  // The received-traffic samples that the graph draws, oldest first; created on first use.
  const std::shared_ptr<Collection<int32_t>>& History() { return sampler_.History(); }
  // Created on first use.
  clsLineGraph& Graph();

 private:
  void Form_Load();
  void Form_QueryUnload();
  void Form_Unload();
  void Form_DblClick();
  void Form_MouseMove(const MouseArgs& args);
  void Label4_MouseUp(int16_t Button);
  void Label5Color(uint32_t color);
  void Timer1_Timer();
  void tmrGraph_Timer();

  void Place();
  void FillHistory();
  void ConfigureGraph();
  void StopTimersAndRemoveIcon();
  void End();
  void ShowFromIcon();
  bool Minimized();
  void BringToFront();
  void HoldGraphWhileHidden();

  CIpHelper& Ip();
  Control& Controls(const std::string& name) { return form_->Controls(name); }

  FormsRuntime& forms_;
  GetIfTableFn getIfTable_;
  ReadIfCountersFn readCounters_;
  modEnum mod_;
  std::unique_ptr<Form> form_;
  TrayIcon tray_;
  TrafficSampler sampler_;
  std::unique_ptr<clsLineGraph> mGraph;
  std::shared_ptr<CIpHelper> IpHelper;
  bool ended_ = false;
};
