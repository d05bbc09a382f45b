#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Forms.h"
#include "win32/Win32Container.h"
#include "win32/Win32Window.h"
#include "windows/Win32.h"

class Win32FormsRuntime;
class Win32ImageList;
class Win32PictureBox;
class Win32Timer;

// A form built from its layout: a fixed tool window without buttons (so not in the taskbar),
// its picture boxes as child windows, its labels painted by their container, its timers on the
// window's WM_TIMER and its image lists. Every event of the form and its controls passes
// through Deliver, which drops it once the form is unloaded or the program has ended and keeps
// an exception of the sink from escaping into the message loop.
class Win32Form : public Win32Window, public Form {
 public:
  Win32Form(const FormLayout& layout, FormEventSink& sink, Win32FormsRuntime& runtime);
  ~Win32Form() override;

  int32_t hWnd() const override;
  bool Visible() const override;
  void Show() override;
  void Hide() override;
  int32_t WindowState() const override;
  void WindowState(int32_t state) override;
  TwipsRect Rect() const override;
  void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
  int32_t ScaleMode() const override { return ScaleModes::vbTwips; }
  void SetFocus() override;
  void Unload() override;

  Control& Controls(const std::string& name) override;
  std::shared_ptr<Surface> Picture(const std::string& name) override;
  Timer& Timers(const std::string& name) override;
  ImageList& Images(const std::string& name) override;

  const std::string& Name() const { return name_; }
  bool Loaded() const { return loaded_; }
  // Raises Load once; Run calls it before entering the message loop.
  void Load();
  void Deliver(const std::string& source, FormEvent event, const MouseArgs& args);
  void StopTimers();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The outer rectangle last asked for, in both units: while the window still has those
  // pixels, Rect reports the twips asked for instead of the rounded-down pixels.
  struct OuterRect {
    TwipsRect twips;
    RECT pixels{};
  };

  void Build(const FormLayout& layout);
  Win32Container& ContainerOf(const ControlLayout& control, HWND& window);
  Win32PictureBox* FindPicture(const std::string& name) const;
  void Paint();

  Win32FormsRuntime& runtime_;
  FormEventSink& sink_;
  std::string name_;
  bool loaded_ = true;
  bool loadRaised_ = false;
  bool unloading_ = false;
  OuterRect outer_;

  std::unique_ptr<Win32Container> labels_;
  std::vector<std::pair<std::string, Control*>> controls_;
  std::vector<std::unique_ptr<Win32PictureBox>> pictures_;
  std::vector<std::pair<std::string, std::unique_ptr<Win32Timer>>> timers_;
  std::vector<std::pair<std::string, std::unique_ptr<Win32ImageList>>> images_;
};
