/*
 * Runs a form as a Qt window: it builds the controls from a layout, translates between twips and
 * pixels, and passes events to the sink. Mouse input comes through the router and timer ticks come
 * from the timers, but both end in Deliver, which drops them once the form is unloaded or the
 * program has ended. Position and size are kept in outer_ as the outer rectangle that was asked
 * for, in twips and in pixels, and ApplyOuter turns it into a client area whenever it or the drawn
 * frame changes. Load is raised at most once, and Unload closes the form for good.
 */
#include "qt/QtForm.h"

#include <algorithm>

#include "qt/FontCatalog.h"
#include "qt/QtFormWindow.h"
#include "qt/QtFormsRuntime.h"
#include "qt/QtImageList.h"
#include "qt/QtLabel.h"
#include "qt/QtPictureBox.h"
#include "qt/QtScreen.h"
#include "qt/QtSurface.h"
#include "qt/QtTimer.h"
#include "qt/SwayWindows.h"
#include "qt/X11WindowState.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"

QtForm::QtForm(const FormLayout& layout, FormEventSink& sink, QtFormsRuntime& runtime, int32_t hWnd)
    : runtime_(runtime),
      sink_(sink),
      name_(layout.Name),
      hWnd_(hWnd),
      router_([this](const std::string& source, FormEvent event, const MouseArgs& args) {
        Deliver(source, event, args);
      }),
      window_(std::make_unique<QtFormWindow>()) {
  window_->setObjectName(QString::fromStdString(name_));
  window_->setWindowTitle(QString::fromStdString(layout.Caption));
  window_->setFont(runtime_.Fonts().DefaultFont());
  // Closing this window must not make Qt quit by itself; Unload tells the runtime instead, after
  // the form's events have been raised.
  window_->setAttribute(Qt::WA_QuitOnClose, false);
  window_->OnCloseRequest([this] { Unload(); });
  window_->OnFrameChange([this] { FrameChanged(); });
  const QtScreen& screen = runtime_.Pixels();
  // Mouse positions on the bare form are reported in twips: at 15 twips per pixel, (10, 4) becomes
  // (150, 60). The lambda holds the screen by reference, so the runtime's screen must outlive the
  // router.
  router_.Watch(*window_, name_, [&screen](QPointF p) {
    return QPointF(p.x() * screen.TwipsPerPixelX(), p.y() * screen.TwipsPerPixelY());
  });
  Build(layout);
  // The native window exists from here on and stays the same window all run long.
  window_->winId();
  X11WindowState::CaptionOnly(*window_);
  const TwipsRect& design = layout.ClientRect;
  Move(design.Left, design.Top, design.Width, design.Height);
}

QtForm::~QtForm() {
  // The runtime is held by reference and must still exist when the form is destroyed.
  runtime_.Unregister(*this);
}

// Creates the controls in table order. A picture box must come before the controls it contains,
// because ContainerOf finds only those already built.
void QtForm::Build(const FormLayout& layout) {
  const QtScreen& screen = runtime_.Pixels();
  auto twips = [&screen](QPointF p) {
    return QPointF(p.x() * screen.TwipsPerPixelX(), p.y() * screen.TwipsPerPixelY());
  };
  for (const ControlLayout& control : layout.Controls) {
    switch (control.Kind) {
      case ControlKind::Label: {
        auto* label = new QtLabel(control, ContainerOf(control), screen, runtime_.Fonts());
        controls_.emplace_back(control.Name, label);
        router_.Watch(*label, control.Name, twips);
        break;
      }
      case ControlKind::PictureBox: {
        auto* picture = new QtPictureBox(control, ContainerOf(control), screen);
        controls_.emplace_back(control.Name, picture);
        // Listed twice: controls_ serves Controls(), while pictures_ serves Picture() and the
        // container lookup.
        pictures_.emplace_back(control.Name, picture);
        std::shared_ptr<QtSurface> surface = picture->Drawing();
        const QPointF inset = picture->Client().pos();
        // The border and the client area are separate widgets that report under one name.
        // Subtracting the client's offset gives both the same origin: with an inset of (2, 2), the
        // picture's point (5, 5) is the client's (3, 3). The inset is read once, here.
        router_.Watch(*picture, control.Name,
                      [surface, inset](QPointF p) { return surface->ToUnits(p - inset); });
        router_.Watch(picture->Client(), control.Name,
                      [surface](QPointF p) { return surface->ToUnits(p); });
        break;
      }
      case ControlKind::Timer: {
        // The name is copied into the callback because the layout row need not outlive the
        // constructor.
        auto timer = std::make_unique<QtTimer>(
            control, [this, name = control.Name] { Deliver(name, FormEvent::Timer, {}); });
        // The bare pointer is for lookup by name and must be taken before the move; ownedTimers_
        // keeps the object alive.
        timers_.emplace_back(control.Name, timer.get());
        ownedTimers_.push_back(std::move(timer));
        break;
      }
      case ControlKind::ImageList: {
        auto images = std::make_unique<QtImageList>(control, runtime_.Icons());
        images_.emplace_back(control.Name, images.get());
        ownedImages_.push_back(std::move(images));
        break;
      }
    }
  }
  // Picture boxes are windows of their own: they stand above the labels of their container.
  for (auto& [name, picture] : pictures_) picture->raise();
}

QWidget& QtForm::ContainerOf(const ControlLayout& control) {
  // An empty container, or the form's own name in any letter case, means the window itself.
  if (control.Container.empty() || EqualsIgnoreCase(control.Container, name_)) return *window_;
  QtPictureBox* picture = Find(pictures_, control.Container);
  if (!picture) Raise(ErrorNumber::SubscriptOutOfRange);
  return picture->Client();
}

template <class T>
T* QtForm::Find(std::vector<std::pair<std::string, T*>>& items, const std::string& name) {
  // The first match wins, so of two controls with the same name the later one cannot be reached.
  // Case is ignored: "LABEL4" finds "Label4".
  for (auto& [itemName, item] : items)
    if (EqualsIgnoreCase(itemName, name)) return item;
  return nullptr;
}

bool QtForm::Visible() const {
  return window_->isVisible();
}

void QtForm::Show() {
  // Read before show(), which changes the answer. Showing a window that is already visible must
  // not place it again.
  const bool hidden = !window_->isVisible();
  if (hidden) X11WindowState::SkipTaskbar(*window_);
  window_->show();
  if (hidden) PlaceThroughCompositor();
}

// Sway maps every window that is shown anew in the middle of the screen, whatever it asked for.
void QtForm::PlaceThroughCompositor() {
  if (SwayWindows* sway = SwayWindows::Session()) sway->Place(*window_, outer_.pixels);
}

void QtForm::Hide() {
  window_->hide();
}

int32_t QtForm::WindowState() const {
  const Qt::WindowStates states = window_->windowState();
  // The states are flags that can be set together, so a minimized window that is also maximized
  // counts as minimized.
  if (states & Qt::WindowMinimized) return WindowStates::vbMinimized;
  if (states & Qt::WindowMaximized) return WindowStates::vbMaximized;
  return WindowStates::vbNormal;
}

void QtForm::WindowState(int32_t state) {
  switch (state) {
    case WindowStates::vbNormal:
      // Clears just these two flags and leaves the window's other states, such as being active, as
      // they are.
      window_->setWindowState(window_->windowState() &
                              ~(Qt::WindowMinimized | Qt::WindowMaximized));
      break;
    case WindowStates::vbMinimized:
      window_->setWindowState(Qt::WindowMinimized);
      break;
    case WindowStates::vbMaximized:
      window_->setWindowState(Qt::WindowMaximized);
      break;
    default:
      Raise(ErrorNumber::InvalidProcedureCall);
  }
}

// Gives back the twips that were asked for as long as the window still stands on the matching
// pixel. At 15 twips per pixel, a Left of 100 lies between pixels, and converting back would give
// 90 or 105 instead. The four values are judged separately, so a sideways drag leaves Top exact.
TwipsRect QtForm::Rect() const {
  const QRect stands = OuterPixels();
  const QtScreen& screen = runtime_.Pixels();
  auto pick = [](int now, int asked, int32_t askedTwips, int32_t nowTwips) {
    return now == asked ? askedTwips : nowTwips;
  };
  const QRect& asked = outer_.pixels;
  return TwipsRect{
      pick(stands.x(), asked.x(), outer_.twips.Left, screen.TwipsX(stands.x())),
      pick(stands.y(), asked.y(), outer_.twips.Top, screen.TwipsY(stands.y())),
      pick(stands.width(), asked.width(), outer_.twips.Width, screen.TwipsX(stands.width())),
      pick(stands.height(), asked.height(), outer_.twips.Height, screen.TwipsY(stands.height()))};
}

// The client area as it is now, with the Windows frame around it, ending where the frame that
// is drawn ends. A client area of the size that the outer rectangle asked for gives stands for
// that outer size, even one too small to hold the frame.
QRect QtForm::OuterPixels() const {
  const ToolWindowFrame& tool = runtime_.Pixels().ToolFrame();
  const QSize client = window_->size();
  const QSize size = client == tool.ClientSize(outer_.pixels.size()) ? outer_.pixels.size()
                                                                     : tool.OuterSize(client);
  return ToolWindowFrame::EndingWith(window_->frameGeometry(), size);
}

void QtForm::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  // Checked before outer_ changes, so a refused call leaves the form as it was. Negative left and
  // top values are allowed.
  if (width < 0 || height < 0) Raise(ErrorNumber::InvalidProcedureCall);
  const QtScreen& screen = runtime_.Pixels();
  outer_ = OuterRect{TwipsRect{left, top, width, height},
                     QRect(screen.PixelsX(left), screen.PixelsY(top), screen.PixelsX(width),
                           screen.PixelsY(height))};
  ApplyOuter(outer_);
}

// Moves or resizes in pixels, where an absent argument keeps the present value. At 15 twips per
// pixel, a top left of (10, 20) is stored as 150 and 300 twips, while Width and Height keep the
// twips that Rect() reports.
void QtForm::MovePixels(std::optional<QPoint> topLeft, std::optional<QSize> size) {
  const QtScreen& screen = runtime_.Pixels();
  const QRect stands = OuterPixels();
  const QRect pixels(topLeft.value_or(stands.topLeft()), size.value_or(stands.size()));
  // Must be read before outer_ is overwritten, since Rect() compares the window with the old
  // request.
  const TwipsRect now = Rect();
  outer_ = OuterRect{TwipsRect{topLeft ? screen.TwipsX(pixels.x()) : now.Left,
                               topLeft ? screen.TwipsY(pixels.y()) : now.Top,
                               size ? screen.TwipsX(pixels.width()) : now.Width,
                               size ? screen.TwipsY(pixels.height()) : now.Height},
                     pixels};
  ApplyOuter(outer_);
}

// The client area is the outer rectangle less the Windows frame, and the frame drawn around it
// ends where the outer rectangle ends. Before the window manager has framed the window that
// frame is unknown (none); FrameChanged applies the same outer rectangle again once it is known.
void QtForm::ApplyOuter(const OuterRect& outer) {
  // Remembered so that FrameChanged can tell a new frame from one already allowed for.
  appliedMargins_ = window_->FrameMargins();
  const QRect client = runtime_.Pixels().ToolFrame().Client(outer.pixels, appliedMargins_);
  // Comes before setGeometry, which would otherwise hold the new size to the previously fixed one.
  // It also keeps the user from resizing the window.
  window_->setFixedSize(client.size());
  window_->setGeometry(client);
  if (window_->isVisible()) PlaceThroughCompositor();
}

void QtForm::FrameChanged() {
  // Equal margins mean that this frame is already allowed for. Without this test, a notice caused
  // by ApplyOuter itself could start the work over again.
  if (!window_->isVisible() || window_->FrameMargins() == appliedMargins_) return;
  ApplyOuter(outer_);
}

void QtForm::SetFocus() {
  // A hidden window cannot take the focus, so the request is a run-time error rather than being
  // ignored.
  if (!window_->isVisible()) Raise(ErrorNumber::InvalidProcedureCall);
  window_->activateWindow();
  window_->setFocus();
}

void QtForm::Load() {
  if (loadRaised_) return;
  // Set before the event, so that a Load handler that leads back here does not raise it again.
  loadRaised_ = true;
  Deliver(name_, FormEvent::Load, {});
}

void QtForm::Unload() {
  if (!loaded_ || unloading_) return;
  // Set first, so a handler that calls Unload again returns at once instead of recursing. Neither
  // event can cancel the unload, as Deliver returns nothing.
  unloading_ = true;
  Deliver(name_, FormEvent::QueryUnload, {});
  Deliver(name_, FormEvent::Unload, {});
  // Cleared only after both events, because Deliver refuses everything once it is false. From here
  // on, late mouse events and timer ticks are dropped.
  loaded_ = false;
  StopTimers();
  window_->hide();
  runtime_.FormUnloaded(*this);
}

void QtForm::StopTimers() {
  for (auto& timer : ownedTimers_) timer->Enabled(false);
}

void QtForm::Deliver(const std::string& source, FormEvent event, const MouseArgs& args) {
  // loaded_ must already be true before Load is raised, or that event would be dropped too.
  // Ended() is asked for each event, so events already waiting when End is called do not reach the
  // sink.
  if (!loaded_ || runtime_.Ended()) return;
  try {
    sink_.OnEvent(source, event, args);
  } catch (...) {
    // The event is abandoned; the program goes on.
  }
}

Control& QtForm::Controls(const std::string& name) {
  // Holds labels and picture boxes only; the name of a timer or an image list raises the error.
  Control* control = Find(controls_, name);
  if (!control) Raise(ErrorNumber::SubscriptOutOfRange);
  return *control;
}

std::shared_ptr<Surface> QtForm::Picture(const std::string& name) {
  QtPictureBox* picture = Find(pictures_, name);
  if (!picture) Raise(ErrorNumber::SubscriptOutOfRange);
  // Shared ownership lets a caller keep the surface instead of looking it up for each drawing.
  return picture->Drawing();
}

Timer& QtForm::Timers(const std::string& name) {
  QtTimer* timer = Find(timers_, name);
  if (!timer) Raise(ErrorNumber::SubscriptOutOfRange);
  // The form owns the timer, so the reference must not be used after the form is destroyed.
  return *timer;
}

ImageList& QtForm::Images(const std::string& name) {
  QtImageList* images = Find(images_, name);
  if (!images) Raise(ErrorNumber::SubscriptOutOfRange);
  return *images;
}
