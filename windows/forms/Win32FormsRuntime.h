#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"

class Win32Fonts;
class Win32Form;
class Win32Screen;
class Win32SingleInstance;

// The forms run time on USER32 and GDI32: the screen, the fonts, the message loop, the message
// box and the single-instance test. Forms are owned by their creator and must go before the run
// time. The notification icons and the topmost switch are the shell's and the window manager's
// own functions (Win32NotifyIcons, Win32WindowPos); this run time tells the icons when the
// notification area comes back and when the program ends.
class Win32FormsRuntime : public FormsRuntime {
 public:
  // `programName` names the single-instance mutex and titles message boxes without a title.
  explicit Win32FormsRuntime(std::string programName = "Wirewatch");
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

  // Called when Explorer announces a new notification area ("TaskbarCreated").
  void OnTaskbarCreated(std::function<void()> created) { taskbarCreated_ = std::move(created); }
  // Called once when the program ends.
  void OnEnd(std::function<void()> ended) { ended_callback_ = std::move(ended); }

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
  std::vector<Win32Form*> forms_;
  std::string groupSeparator_;
  std::function<void()> taskbarCreated_;
  std::function<void()> ended_callback_;
  unsigned taskbarCreatedMessage_ = 0;
  bool ended_ = false;
  bool running_ = false;
};
