#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "windows/forms/ShellNotify.h"
#include "windows/forms/Win32ShellIcons.h"

class Win32Fonts;
class Win32Form;
class Win32Screen;
class Win32SingleInstance;

// The forms run time on USER32 and GDI32: the screen, the fonts, the message loop, the message
// box, the single-instance test and the notification icons, which it adds again when the
// notification area comes back and removes when the program ends. Forms are owned by their
// creator and must go before the run time. The topmost switch is the window manager's own
// function (Win32WindowPos).
class Win32FormsRuntime : public FormsRuntime {
 public:
  // `programName` names the single-instance mutex and titles message boxes without a title;
  // `shell` stands in for Shell_NotifyIconA (tests).
  explicit Win32FormsRuntime(std::string programName = "Wirewatch",
                             ShellNotify::NativeFn shell = nullptr);
  ~Win32FormsRuntime() override;
  Win32FormsRuntime(const Win32FormsRuntime&) = delete;
  Win32FormsRuntime& operator=(const Win32FormsRuntime&) = delete;

  std::unique_ptr<Form> CreateForm(const FormLayout& layout, FormEventSink& sink) override;
  int Run(Form& form) override;
  void End() override;
  bool PrevInstance() override;
  void DoEvents() override;
  void MsgBox(const std::string& prompt, const std::string& title) override;
  std::string DigitGroupSeparator() const override;
  const Screen& ScreenInfo() const override;

  // The program's notification icons; they live as long as the run time.
  Win32ShellIcons& NotifyIcons() { return *notifyIcons_; }

  // For the run time's own classes.
  bool Ended() const { return ended_; }
  const Win32Screen& Pixels() const { return *screen_; }
  Win32Fonts& Fonts() { return *fonts_; }
  unsigned TaskbarCreatedMessage() const { return taskbarCreatedMessage_; }
  void TaskbarCreated();
  void Unregister(Win32Form& form);
  // Ends the message loop once no form is loaded any more.
  void FormUnloaded(Win32Form& form);

 private:
  std::string programName_;
  std::unique_ptr<Win32Screen> screen_;
  std::unique_ptr<Win32Fonts> fonts_;
  std::unique_ptr<Win32SingleInstance> instance_;
  std::unique_ptr<Win32ShellIcons> notifyIcons_;
  std::vector<Win32Form*> forms_;
  std::string groupSeparator_;
  unsigned taskbarCreatedMessage_ = 0;
  bool ended_ = false;
  bool running_ = false;
};
