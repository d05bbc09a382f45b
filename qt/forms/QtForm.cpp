#include "qt/forms/QtForm.h"

#include <algorithm>

#include "qt/desktop/SwayWindows.h"
#include "qt/desktop/X11WindowState.h"
#include "qt/forms/FontCatalog.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtFormsRuntime.h"
#include "qt/forms/QtImageList.h"
#include "qt/forms/QtLabel.h"
#include "qt/forms/QtPictureBox.h"
#include "qt/forms/QtScreen.h"
#include "qt/forms/QtSurface.h"
#include "qt/forms/QtTimer.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"

QtForm::QtForm(const FormLayout& layout, FormEventSink& sink, QtFormsRuntime& runtime, int32_t hWnd)
    : FormBase(layout, sink),
      runtime_(runtime),
      hWnd_(hWnd),
      router_([this](const std::string& source, FormEvent event, const MouseArgs& args) {
        Deliver(source, event, args);
      }),
      window_(std::make_unique<QtFormWindow>()) {
  window_->setObjectName(QString::fromStdString(Name()));
  window_->setWindowTitle(QString::fromStdString(layout.Caption));
  window_->setFont(runtime_.Fonts().DefaultFont());
  window_->setAttribute(Qt::WA_QuitOnClose, false);
  window_->OnCloseRequest([this] { Unload(); });
  window_->OnFrameChange([this] { FrameChanged(); });
  router_.Watch(*window_, Name(), [this](QPointF p) { return Twips(p); });
  Build(layout, *window_);
  // Picture boxes are windows of their own: they stand above the labels of their container.
  for (QtPictureBox* picture : pictureBoxes_) picture->raise();
  // The native window exists from here on and stays the same window all run long.
  window_->winId();
  X11WindowState::Utility(*window_);
  X11WindowState::CaptionOnly(*window_);
  const TwipsRect& design = layout.ClientRect;
  Move(design.Left, design.Top, design.Width, design.Height);
}

QtForm::~QtForm() {
  runtime_.Unregister(*this);
}

Control& QtForm::BuildLabel(const ControlLayout& layout, QWidget& container) {
  auto* label = new QtLabel(layout, container, runtime_.Pixels(), runtime_.Fonts());
  router_.Watch(*label, layout.Name, [this](QPointF p) { return Twips(p); });
  return *label;
}

QtForm::BuiltPicture QtForm::BuildPictureBox(const ControlLayout& layout, QWidget& container) {
  auto* picture = new QtPictureBox(layout, container, runtime_.Pixels());
  pictureBoxes_.push_back(picture);
  std::shared_ptr<QtSurface> surface = picture->Drawing();
  const QPointF inset = picture->Client().pos();
  router_.Watch(*picture, layout.Name,
                [surface, inset](QPointF p) { return surface->ToUnits(p - inset); });
  router_.Watch(picture->Client(), layout.Name,
                [surface](QPointF p) { return surface->ToUnits(p); });
  return BuiltPicture{*picture, surface, picture->Client()};
}

std::unique_ptr<Timer> QtForm::BuildTimer(const ControlLayout& layout) {
  return std::make_unique<QtTimer>(
      layout, [this, name = layout.Name] { Deliver(name, FormEvent::Timer, {}); });
}

std::unique_ptr<ImageList> QtForm::BuildImageList(const ControlLayout& layout) {
  return std::make_unique<QtImageList>(layout, runtime_.Icons());
}

QPointF QtForm::Twips(QPointF pixels) const {
  const QtScreen& screen = runtime_.Pixels();
  return QPointF(pixels.x() * screen.TwipsPerPixelX(), pixels.y() * screen.TwipsPerPixelY());
}

bool QtForm::Visible() const {
  return window_->isVisible();
}

void QtForm::Show() {
  const bool hidden = !window_->isVisible();
  if (hidden) X11WindowState::SkipTaskbarAndPager(*window_);
  window_->show();
  if (hidden) PlaceThroughCompositor();
}

// Sway maps every window that is shown anew in the middle of the screen, whatever it asked for.
void QtForm::PlaceThroughCompositor() {
  if (SwayWindows* sway = SwayWindows::Session()) sway->Place(*window_, Asked());
}

void QtForm::Hide() {
  window_->hide();
}

int32_t QtForm::WindowState() const {
  const Qt::WindowStates states = window_->windowState();
  if (states & Qt::WindowMinimized) return WindowStates::vbMinimized;
  if (states & Qt::WindowMaximized) return WindowStates::vbMaximized;
  return WindowStates::vbNormal;
}

void QtForm::WindowState(int32_t state) {
  switch (state) {
    case WindowStates::vbNormal:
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

namespace {

PixelRect ToPixelRect(const QRect& r) {
  return PixelRect{r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

TwipsRect QtForm::Rect() const {
  return outer_.Reported(ToPixelRect(OuterPixels()), runtime_.Pixels().Scale());
}

QRect QtForm::Asked() const {
  const PixelRect& r = outer_.Pixels();
  return QRect(r.X, r.Y, r.Width, r.Height);
}

// The client area as it is now, with the Windows frame around it, ending where the frame that
// is drawn ends. A client area of the size that the outer rectangle asked for gives stands for
// that outer size, even one too small to hold the frame.
QRect QtForm::OuterPixels() const {
  const ToolWindowFrame& tool = runtime_.Pixels().ToolFrame();
  const QSize client = window_->size(), asked = Asked().size();
  const QSize size = client == tool.ClientSize(asked) ? asked : tool.OuterSize(client);
  return ToolWindowFrame::EndingWith(window_->frameGeometry(), size);
}

void QtForm::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (width < 0 || height < 0) Raise(ErrorNumber::InvalidProcedureCall);
  outer_ = OuterRect(TwipsRect{left, top, width, height}, runtime_.Pixels().Scale());
  ApplyOuter();
}

// The parts not given keep the twips they read as.
void QtForm::MovePixels(std::optional<QPoint> topLeft, std::optional<QSize> size) {
  const QRect stands = OuterPixels();
  const PixelRect pixels =
      ToPixelRect(QRect(topLeft.value_or(stands.topLeft()), size.value_or(stands.size())));
  const TwipsRect now = Rect(), given = runtime_.Pixels().Scale().Twips(pixels);
  outer_ = OuterRect(TwipsRect{topLeft ? given.Left : now.Left, topLeft ? given.Top : now.Top,
                               size ? given.Width : now.Width, size ? given.Height : now.Height},
                     pixels);
  ApplyOuter();
}

// The client area is the outer rectangle less the Windows frame, and the frame drawn around it
// ends where the outer rectangle ends. Before the window manager has framed the window that
// frame is unknown (none); FrameChanged applies the same outer rectangle again once it is known.
void QtForm::ApplyOuter() {
  appliedMargins_ = window_->FrameMargins();
  const QRect client = runtime_.Pixels().ToolFrame().Client(Asked(), appliedMargins_);
  window_->setFixedSize(client.size());
  window_->setGeometry(client);
  if (window_->isVisible()) PlaceThroughCompositor();
}

void QtForm::FrameChanged() {
  if (!window_->isVisible() || window_->FrameMargins() == appliedMargins_) return;
  ApplyOuter();
}

void QtForm::SetFocus() {
  if (!window_->isVisible()) Raise(ErrorNumber::InvalidProcedureCall);
  window_->activateWindow();
  window_->setFocus();
}

bool QtForm::ProgramEnded() const {
  return runtime_.Ended();
}

void QtForm::Unloaded() {
  StopTimers();
  window_->hide();
  runtime_.FormUnloaded(*this);
}
