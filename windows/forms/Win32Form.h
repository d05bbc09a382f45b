#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forms/FormBase.h"
#include "forms/OuterRect.h"
#include "platform/Forms.h"
#include "windows/Win32.h"
#include "windows/forms/Win32Container.h"
#include "windows/forms/Win32Window.h"

class Win32FormsRuntime;
class Win32PictureBox;
class Win32Timer;

// A form built from its layout: a fixed tool window without buttons (so not in the taskbar),
// its picture boxes as child windows, its labels painted by their container, its timers on the
// window's WM_TIMER and its image lists.
class Win32Form : public Win32Window, public FormBase<Win32Container> {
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

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  Control& BuildLabel(const ControlLayout& layout, Win32Container& container) override;
  BuiltPicture BuildPictureBox(const ControlLayout& layout, Win32Container& container) override;
  std::unique_ptr<Timer> BuildTimer(const ControlLayout& layout) override;
  std::unique_ptr<ImageList> BuildImageList(const ControlLayout& layout) override;
  bool ProgramEnded() const override;
  void Unloaded() override;

 private:
  void Paint();

  Win32FormsRuntime& runtime_;
  OuterRect outer_;  // the outer rectangle last asked for

  std::unique_ptr<Win32Container> labels_;
  std::vector<std::unique_ptr<Win32PictureBox>> pictures_;
  std::vector<Win32Timer*> timers_;  // owned by the form's base, for WM_TIMER
};
