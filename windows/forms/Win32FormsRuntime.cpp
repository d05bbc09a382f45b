#include "windows/forms/Win32FormsRuntime.h"

#include <algorithm>

#include "runtime/RuntimeError.h"
#include "windows/Win32.h"
#include "windows/forms/Win32Fonts.h"
#include "windows/forms/Win32Form.h"
#include "windows/forms/Win32Screen.h"
#include "windows/forms/Win32SingleInstance.h"

namespace {

std::string LocaleText(LCTYPE type) {
  char text[16] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) <= 0) return {};
  return text;
}

// An elevated program (restarting devices needs it) hears from the unelevated Explorer only
// the messages it lets through. The filter came with Windows 7; older systems deliver anyway.
void AllowFromExplorer(HWND window, UINT message) {
  using FilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  HMODULE user32 = GetModuleHandleA("user32.dll");
  auto filter = user32 ? reinterpret_cast<FilterFn>(reinterpret_cast<void*>(
                             GetProcAddress(user32, "ChangeWindowMessageFilterEx")))
                       : nullptr;
  constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW
  if (filter) filter(window, message, kAllow, nullptr);
}

}  // namespace

Win32FormsRuntime::Win32FormsRuntime(std::string programName, ShellNotify::NativeFn shell)
    : programName_(std::move(programName)),
      screen_(std::make_unique<Win32Screen>()),
      fonts_(std::make_unique<Win32Fonts>()),
      instance_(std::make_unique<Win32SingleInstance>(programName_ + ".SingleInstance")),
      notifyIcons_(Win32ShellIcons::Make(shell)),
      // The separator is read once; asking the locale on every tick gives the same answer.
      groupSeparator_(LocaleText(LOCALE_STHOUSAND)),
      taskbarCreatedMessage_(RegisterWindowMessageA("TaskbarCreated")) {}

Win32FormsRuntime::~Win32FormsRuntime() = default;

std::unique_ptr<Form> Win32FormsRuntime::CreateForm(const FormLayout& layout, FormEventSink& sink) {
  auto form = std::make_unique<Win32Form>(layout, sink, *this);
  if (taskbarCreatedMessage_) AllowFromExplorer(form->Handle(), taskbarCreatedMessage_);
  forms_.push_back(form.get());
  return form;
}

int Win32FormsRuntime::Run(Form& form) {
  auto* win32Form = dynamic_cast<Win32Form*>(&form);
  if (!win32Form) Raise(ErrorNumber::InvalidProcedureCall);
  win32Form->Load();
  if (ended_ || !win32Form->Loaded()) {
    // A quit that End posted during Load was for the loops open then, a message box's; left in
    // the queue, it would end the thread's next loop at once.
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return 0;
  }
  running_ = true;
  MSG msg;
  int code = 0;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  running_ = false;
  return ended_ ? 0 : code;
}

// No event is delivered after this; the quit message leaves every loop, a message box's too,
// and Run returns.
void Win32FormsRuntime::End() {
  if (ended_) return;
  ended_ = true;
  for (Win32Form* form : forms_) {
    form->StopTimers();
    form->Hide();
  }
  notifyIcons_->RemoveAll();
  PostQuitMessage(0);
}

bool Win32FormsRuntime::PrevInstance() {
  return instance_->AnotherRunning();
}

void Win32FormsRuntime::DoEvents() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the loop that owns it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Modal for the program's windows; timers and repaints go on while it is open.
void Win32FormsRuntime::MsgBox(const std::string& prompt, const std::string& title) {
  if (ended_) return;
  MessageBoxA(nullptr, prompt.c_str(), title.empty() ? programName_.c_str() : title.c_str(),
              MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
}

std::string Win32FormsRuntime::DigitGroupSeparator() const {
  return groupSeparator_;
}

const Screen& Win32FormsRuntime::ScreenInfo() const {
  return *screen_;
}

// The icon comes back with a notification area that Explorer starts again, or that comes after
// the program.
void Win32FormsRuntime::TaskbarCreated() {
  if (!ended_) notifyIcons_->AddAgain();
}

void Win32FormsRuntime::Unregister(Win32Form& form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
}

void Win32FormsRuntime::FormUnloaded(Win32Form&) {
  for (Win32Form* form : forms_)
    if (form->Loaded()) return;
  if (running_) PostQuitMessage(0);
}
