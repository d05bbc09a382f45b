/*
 * Runs the form contract suites against the real Win32 run time, through a driver that turns each
 * abstract action into window messages. Pointer actions go in with SendMessageA, so the window has
 * handled them when the call returns. Closing a form or a message box is posted instead and takes
 * effect once a message loop runs. The driver owns its run time, and a deadline timer ends a run
 * that does not end by itself.
 */
#include "support/ContractFixture.h"
#include "support/Win32TestSupport.h"

namespace {

// A timer callback gets no pointer from its caller, so Run leaves its run time here; null outside
// a run.
Win32FormsRuntime* ending = nullptr;

void CALLBACK EndAtTheDeadline(HWND, UINT, UINT_PTR, DWORD) {
  if (ending) ending->End();
}

// The Win32 run time under Wine, on the X server that DISPLAY names. The pointer's messages go
// to the window under it, at its client pixels, as Windows sends them.
class Win32FormsDriver : public PointerDriver {
 public:
  FormsRuntime& Runtime() override { return runtime_; }
  std::string Unavailable() const override { return WithoutDisplay(); }
  int32_t ScreenWidthPixels() const override { return GetSystemMetrics(SM_CXSCREEN); }
  int32_t ScreenHeightPixels() const override { return GetSystemMetrics(SM_CYSCREEN); }
  uint32_t ButtonTextColor() const override { return GetSysColor(COLOR_BTNTEXT); }

  int Run(Form& form, int deadline) override {
    ending = &runtime_;
    // Without a window, SetTimer ignores the 0 and picks an identifier, which KillTimer needs. The
    // callback is reached through this thread's message loop while the form runs.
    const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(deadline), EndAtTheDeadline);
    const int code = runtime_.Run(form);
    KillTimer(nullptr, timer);
    ending = nullptr;
    return code;
  }
  void Pump(int milliseconds) override { ::Pump(milliseconds); }
  void PostClose(Form& form) override { PostMessageA(Of(form).Handle(), WM_CLOSE, 0, 0); }
  // The prompt is the box's static text, which Windows numbers 0xFFFF.
  std::optional<MessageBoxText> OpenMessageBox() override {
    HWND box = ::OpenMessageBox();
    if (!box) return std::nullopt;
    char prompt[256] = {}, title[64] = {};
    GetDlgItemTextA(box, 0xFFFF, prompt, sizeof prompt);
    GetWindowTextA(box, title, sizeof title);
    return MessageBoxText{prompt, title};
  }
  void CloseMessageBox() override {
    if (HWND box = ::OpenMessageBox()) PostMessageA(box, WM_COMMAND, IDOK, 0);
  }

  void Press(Form& form, const Spot& at, int16_t button, int16_t shift) override {
    // A press counts its own button as held: button 2 with shift 1 sends WM_RBUTTONDOWN with
    // MK_RBUTTON | MK_SHIFT.
    Send(form, at, Message(button, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN),
         Held(button) | Keys(shift));
  }
  void Release(Form& form, const Spot& at, int16_t button, int16_t shift) override {
    // The button is already up here, so only Shift can be left in the key state.
    Send(form, at, Message(button, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP), Keys(shift));
  }
  void DoubleClick(Form& form, const Spot& at) override {
    // Windows puts WM_LBUTTONDBLCLK in place of the second press. It does not derive one from sent
    // messages, so the whole sequence is spelled out.
    Send(form, at, WM_LBUTTONDOWN, MK_LBUTTON);
    Send(form, at, WM_LBUTTONUP, 0);
    Send(form, at, WM_LBUTTONDBLCLK, MK_LBUTTON);
    Send(form, at, WM_LBUTTONUP, 0);
  }
  void MoveTo(Form& form, const Spot& at) override { Send(form, at, WM_MOUSEMOVE, 0); }

 private:
  static Win32Form& Of(Form& form) { return dynamic_cast<Win32Form&>(form); }
  static UINT Message(int16_t button, UINT left, UINT right, UINT middle) {
    return button == 2 ? right : button == 4 ? middle : left;
  }
  static WPARAM Held(int16_t button) {
    return button == 2 ? MK_RBUTTON : button == 4 ? MK_MBUTTON : MK_LBUTTON;
  }
  static WPARAM Keys(int16_t shift) { return shift & 1 ? MK_SHIFT : 0; }
  // Picture boxes are child windows titled with their names; labels have no window.
  static void Send(Form& form, const Spot& at, UINT message, WPARAM keys) {
    Win32Form& win32 = Of(form);
    HWND window =
        at.container == win32.Name() ? win32.Handle() : Child(win32, at.container.c_str());
    SendMessageA(window, message, keys, MAKELPARAM(at.x, at.y));
  }

  Win32FormsRuntime runtime_{"WirewatchTest"};
};

INSTANTIATE_TEST_SUITE_P(Win32, FormsContract,
                         ::testing::Values(&DriverOf<Win32FormsDriver, FormsDriver>));
INSTANTIATE_TEST_SUITE_P(Win32, FormsPointerContract,
                         ::testing::Values(&DriverOf<Win32FormsDriver, PointerDriver>));

}  // namespace
