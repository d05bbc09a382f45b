/*
 * Turns a FormLayout into live window objects and offers a twips-based interface over pixel-based
 * window calls. The constructor creates the window first, because the controls need its handle,
 * then builds them in layout order and moves the window to its design place. After that, messages
 * arrive in WindowProc, which deals with painting, timers and closing itself and offers other
 * messages to the labels; the resulting events reach the sink through Deliver. Unloading ends
 * events and timers and hides the window, while the object itself lives on until its owner
 * destroys it.
 */
#include "win32/Win32Form.h"

#include <algorithm>

#include "runtime/RuntimeError.h"
#include "runtime/Text.h"
#include "win32/Win32Fonts.h"
#include "win32/Win32FormsRuntime.h"
#include "win32/Win32Handle.h"
#include "win32/Win32ImageList.h"
#include "win32/Win32Label.h"
#include "win32/Win32PictureBox.h"
#include "win32/Win32Screen.h"
#include "win32/Win32Surface.h"
#include "win32/Win32Timer.h"

namespace {

// A small caption bar and a fixed frame, no system menu and so no buttons.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;

// Returns a pointer that the list still owns, or null when no name matches; of two equal names the
// first wins.
template <class T>
T* FindNamed(const std::vector<std::pair<std::string, std::unique_ptr<T>>>& items,
             const std::string& name) {
  for (const auto& [itemName, item] : items)
    if (EqualsIgnoreCase(itemName, name)) return item.get();
  return nullptr;
}

}  // namespace

Win32Form::Win32Form(const FormLayout& layout, FormEventSink& sink, Win32FormsRuntime& runtime)
    : runtime_(runtime), sink_(sink), name_(layout.Name) {
  // The 1 x 1 rectangle is a placeholder; the Move at the end sets the real one and fills outer_.
  Create(kExStyle, kStyle, layout.Caption.c_str(), nullptr, RECT{0, 0, 1, 1});
  if (!Handle()) Raise(ErrorNumber::InvalidProcedureCall);
  const Win32Screen& screen = runtime_.Pixels();
  labels_ = std::make_unique<Win32Container>(
      name_, Handle(), screen.TwipsPerPixelX(), screen.TwipsPerPixelY(),
      [&screen](POINT p) {
        // At 15 twips per pixel the point (10, 20) becomes (150, 300).
        return Win32Container::Units{static_cast<float>(p.x * screen.TwipsPerPixelX()),
                                     static_cast<float>(p.y * screen.TwipsPerPixelY())};
      },
      [this](const std::string& source, FormEvent event, const MouseArgs& args) {
        Deliver(source, event, args);
      });
  Build(layout);
  const TwipsRect& design = layout.ClientRect;
  Move(design.Left, design.Top, design.Width, design.Height);
}

Win32Form::~Win32Form() {
  // The timers were made on this window's handle, so they go while the window still exists. The
  // runtime is used here too and must therefore outlive the form.
  timers_.clear();
  runtime_.Unregister(*this);
}

// A picture box must come before the controls placed in it, or ContainerOf raises an error. Labels
// are owned by their container and picture boxes by pictures_; controls_ holds plain pointers for
// the lookup by name.
void Win32Form::Build(const FormLayout& layout) {
  const Win32Screen& screen = runtime_.Pixels();
  auto deliver = [this](const std::string& source, FormEvent event, const MouseArgs& args) {
    Deliver(source, event, args);
  };
  for (const ControlLayout& control : layout.Controls) {
    switch (control.Kind) {
      case ControlKind::Label: {
        HWND window = nullptr;
        Win32Container& container = ContainerOf(control, window);
        auto label = std::make_unique<Win32Label>(control, window, screen,
                                                  runtime_.Fonts().Font(control.Font));
        // The pointer has to be taken before the move below, which leaves label empty.
        controls_.emplace_back(control.Name, label.get());
        container.Add(std::move(label));
        break;
      }
      case ControlKind::PictureBox: {
        HWND window = nullptr;
        // Only the parent window is needed here, so the returned label container is ignored.
        ContainerOf(control, window);
        auto picture = std::make_unique<Win32PictureBox>(control, window, screen, deliver);
        controls_.emplace_back(control.Name, picture.get());
        pictures_.push_back(std::move(picture));
        break;
      }
      case ControlKind::Timer: {
        // Ids follow the position, 1 for the first timer and 2 for the second, and WM_TIMER brings
        // them back to find the timer.
        const UINT_PTR id = timers_.size() + 1;
        auto timer = std::make_unique<Win32Timer>(
            control, Handle(), id,
            [this, name = control.Name] { Deliver(name, FormEvent::Timer, {}); });
        timers_.emplace_back(control.Name, std::move(timer));
        break;
      }
      case ControlKind::ImageList:
        images_.emplace_back(control.Name, std::make_unique<Win32ImageList>(control));
        break;
    }
  }
}

// Gives the label container and, through window, the parent handle for a control. An empty
// container name or the form's own name means the form itself.
Win32Container& Win32Form::ContainerOf(const ControlLayout& control, HWND& window) {
  if (control.Container.empty() || EqualsIgnoreCase(control.Container, name_)) {
    window = Handle();
    return *labels_;
  }
  Win32PictureBox* picture = FindPicture(control.Container);
  if (!picture) Raise(ErrorNumber::SubscriptOutOfRange);
  window = picture->Handle();
  return picture->Labels();
}

// pictures_ holds no names, so each box is matched by address with its entry in controls_. A label
// of that name is not found, since its address belongs to no picture box.
Win32PictureBox* Win32Form::FindPicture(const std::string& name) const {
  for (const auto& picture : pictures_)
    for (const auto& [controlName, control] : controls_)
      if (control == picture.get() && EqualsIgnoreCase(controlName, name)) return picture.get();
  return nullptr;
}

int32_t Win32Form::hWnd() const {
  return HandleValue(Handle());
}

bool Win32Form::Visible() const {
  return IsWindowVisible(Handle());
}

void Win32Form::Show() {
  ShowWindow(Handle(), SW_SHOW);
}

void Win32Form::Hide() {
  ShowWindow(Handle(), SW_HIDE);
}

int32_t Win32Form::WindowState() const {
  if (IsIconic(Handle())) return WindowStates::vbMinimized;
  if (IsZoomed(Handle())) return WindowStates::vbMaximized;
  return WindowStates::vbNormal;
}

void Win32Form::WindowState(int32_t state) {
  switch (state) {
    case WindowStates::vbNormal:
      // Without this return, a hidden window that is already normal would be shown for a moment by
      // the steps below.
      if (WindowState() == WindowStates::vbNormal) return;
      // Restoring shows the window; a hidden one stays hidden.
      if (Visible()) {
        ShowWindow(Handle(), SW_RESTORE);
      } else {
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        ShowWindow(Handle(), SW_RESTORE);
        ShowWindow(Handle(), SW_HIDE);
      }
      break;
    case WindowStates::vbMinimized:
      ShowWindow(Handle(), SW_MINIMIZE);
      break;
    case WindowStates::vbMaximized:
      ShowWindow(Handle(), SW_MAXIMIZE);
      break;
    default:
      Raise(ErrorNumber::InvalidProcedureCall);
  }
}

// Each of the four figures is judged on its own. At 15 twips per pixel, a width of 1000 twips is
// 66 pixels, which alone would read back as 990; while the window is still 66 pixels wide, 1000 is
// returned, even if it has been dragged elsewhere.
TwipsRect Win32Form::Rect() const {
  RECT frame;
  GetWindowRect(Handle(), &frame);
  const Win32Screen& screen = runtime_.Pixels();
  auto pick = [](LONG now, LONG asked, int32_t askedTwips, int32_t nowTwips) {
    return now == asked ? askedTwips : nowTwips;
  };
  const RECT& asked = outer_.pixels;
  const LONG width = frame.right - frame.left, height = frame.bottom - frame.top;
  return TwipsRect{
      pick(frame.left, asked.left, outer_.twips.Left, screen.TwipsX(frame.left)),
      pick(frame.top, asked.top, outer_.twips.Top, screen.TwipsY(frame.top)),
      pick(width, asked.right - asked.left, outer_.twips.Width, screen.TwipsX(width)),
      pick(height, asked.bottom - asked.top, outer_.twips.Height, screen.TwipsY(height))};
}

void Win32Form::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (width < 0 || height < 0) Raise(ErrorNumber::InvalidProcedureCall);
  const Win32Screen& screen = runtime_.Pixels();
  const int x = screen.PixelsX(left), y = screen.PixelsY(top);
  // The right edge is x plus the converted width, not the converted sum, so that it matches the
  // size given to SetWindowPos. With left 10 and width 20 at 15 twips per pixel, the width stays 1
  // pixel, where converting 30 would make it 2. The record is stored first because SetWindowPos
  // sends messages before it returns.
  outer_ = OuterRect{TwipsRect{left, top, width, height},
                     RECT{x, y, x + screen.PixelsX(width), y + screen.PixelsY(height)}};
  SetWindowPos(Handle(), nullptr, x, y, screen.PixelsX(width), screen.PixelsY(height),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Form::SetFocus() {
  if (!Visible()) Raise(ErrorNumber::InvalidProcedureCall);
  SetForegroundWindow(Handle());
  ::SetFocus(Handle());
}

void Win32Form::Load() {
  if (loadRaised_) return;
  // Set before the event, so a call to Load from within the handler does not raise it again.
  loadRaised_ = true;
  Deliver(name_, FormEvent::Load, {});
}

void Win32Form::Unload() {
  if (!loaded_ || unloading_) return;
  // Set before the events, so a handler that calls Unload returns at once. loaded_ stays true
  // until both events are through, because Deliver would drop them otherwise.
  unloading_ = true;
  Deliver(name_, FormEvent::QueryUnload, {});
  Deliver(name_, FormEvent::Unload, {});
  loaded_ = false;
  StopTimers();
  Hide();
  // The runtime hears of it last, when the timers are off and the window is hidden.
  runtime_.FormUnloaded(*this);
}

void Win32Form::StopTimers() {
  for (auto& [name, timer] : timers_) timer->Enabled(false);
}

void Win32Form::Deliver(const std::string& source, FormEvent event, const MouseArgs& args) {
  // A timer message still waiting in the queue when the form unloads ends here without effect.
  if (!loaded_ || runtime_.Ended()) return;
  try {
    sink_.OnEvent(source, event, args);
  } catch (...) {
    // The event is abandoned; the program goes on.
  }
}

LRESULT Win32Form::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_TIMER:
      for (auto& [name, timer] : timers_)
        if (timer->Id() == wParam) {
          // The loop is left straight after the tick, so timers_ is not touched again once a
          // handler has run.
          timer->Tick();
          return 0;
        }
      break;
    case WM_CLOSE:
      // Whoever asks, the form unloads; the window itself stays until the form goes.
      Unload();
      return 0;
    case WM_ENDSESSION:
      // wParam is zero when the session does not end after all; the form then stays loaded.
      if (wParam) Unload();
      return 0;
    default:
      // This number is known only at run time, so it cannot be a case label. Explorer sends the
      // message when it has created the taskbar anew, and notification icons must then be added
      // again.
      if (message == runtime_.TaskbarCreatedMessage()) {
        runtime_.TaskbarCreated();
        return 0;
      }
      // Messages sent while the window is being created can find labels_ still null.
      if (labels_ && labels_->Mouse(message, wParam, lParam)) return 0;
      break;
  }
  return Win32Window::WindowProc(message, wParam, lParam);
}

void Win32Form::Paint() {
  PaintBuffered([this](HDC buffer, const RECT& client) {
    FillRect(buffer, &client, GetSysColorBrush(COLOR_BTNFACE));
    labels_->PaintLabels(buffer);
  });
}

// Finds labels and picture boxes only; timers and image lists are kept in lists of their own.
Control& Win32Form::Controls(const std::string& name) {
  for (auto& [controlName, control] : controls_)
    if (EqualsIgnoreCase(controlName, name)) return *control;
  Raise(ErrorNumber::SubscriptOutOfRange);
}

std::shared_ptr<Surface> Win32Form::Picture(const std::string& name) {
  Win32PictureBox* picture = FindPicture(name);
  if (!picture) Raise(ErrorNumber::SubscriptOutOfRange);
  return picture->Drawing();
}

// The form keeps ownership, so the reference is good only as long as the form exists.
Timer& Win32Form::Timers(const std::string& name) {
  Win32Timer* timer = FindNamed(timers_, name);
  if (!timer) Raise(ErrorNumber::SubscriptOutOfRange);
  return *timer;
}

ImageList& Win32Form::Images(const std::string& name) {
  Win32ImageList* images = FindNamed(images_, name);
  if (!images) Raise(ErrorNumber::SubscriptOutOfRange);
  return *images;
}
