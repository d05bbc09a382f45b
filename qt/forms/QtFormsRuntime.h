#pragma once

#include <map>
#include <memory>

#include "platform/Forms.h"
#include "platform/NotifyIcon.h"
#include "platform/WindowPos.h"

class QApplication;
class FontCatalog;
class QtForm;
class QtIconHandles;
class QtNotifyIcons;
class QtScreen;
class QtWindowPos;
class SingleInstance;

// The forms run time on Qt 6 Widgets. It owns the application object (or uses the one that
// exists), the screen, the fonts, the icon handles, the notification icons and the topmost
// switch. Forms are owned by their creator and must go before the run time.
class QtFormsRuntime : public FormsRuntime {
 public:
  QtFormsRuntime(int& argc, char** argv);
  ~QtFormsRuntime() override;
  QtFormsRuntime(const QtFormsRuntime&) = delete;
  QtFormsRuntime& operator=(const QtFormsRuntime&) = delete;

  std::unique_ptr<Form> CreateForm(const FormLayout& layout, FormEventSink& sink) override;
  int Run(Form& form) override;
  // Ends the process with `status` at once where Qt cannot be trusted to end it: as a Wayland
  // client. Called once everything of the program's is closed; returns elsewhere.
  void LeaveIfQtCannotEnd(int status);
  void End() override;
  bool PrevInstance() override;
  void DoEvents() override;
  void MsgBox(const std::string& prompt, const std::string& title) override;
  std::string DigitGroupSeparator() const override;
  const Screen& ScreenInfo() const override;

  // Shell_NotifyIconA and SetWindowPos for the forms of this run time; valid while it lives.
  ShellNotifyIconFn NotifyIconFunction();
  SetWindowPosFn WindowPosFunction();

  // For the run time's own classes.
  bool Ended() const { return ended_; }
  const QtScreen& Pixels() const { return *screen_; }
  const FontCatalog& Fonts() const { return *fonts_; }
  QtIconHandles& Icons() { return *icons_; }
  QtNotifyIcons& NotifyIcons() { return *notifyIcons_; }
  QtForm* FormByHandle(int32_t hWnd) const;
  void Unregister(QtForm& form);
  // Ends the event loop once no form is loaded any more.
  void FormUnloaded(QtForm& form);

 private:
  void DeliverIconMessage(int32_t hWnd, uint32_t mouseMessage);

  std::unique_ptr<QApplication> ownedApp_;
  std::unique_ptr<QtScreen> screen_;
  std::unique_ptr<FontCatalog> fonts_;
  std::unique_ptr<QtIconHandles> icons_;
  std::unique_ptr<QtNotifyIcons> notifyIcons_;
  std::string groupSeparator_;
  std::unique_ptr<QtWindowPos> windowPos_;
  std::unique_ptr<SingleInstance> instance_;
  std::map<int32_t, QtForm*> forms_;
  int32_t nextHandle_ = 0x10010;
  bool ended_ = false;
  bool running_ = false;
};
