#include "qt/forms/QtFormWindow.h"

#include <QCloseEvent>
#include <QTimer>

namespace {

// A window manager frames a window after it is mapped and tells Qt the frame's size without
// any event to the widget: the frame is looked at again a few times after each show.
constexpr int kFrameChecksMs[] = {50, 250, 1000};

}  // namespace

QtFormWindow::QtFormWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {}

QMargins QtFormWindow::FrameMargins() const {
  const QRect frame = frameGeometry(), client = geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

void QtFormWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (closeRequest_) closeRequest_();
}

bool QtFormWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  const QEvent::Type type = event->type();
  if (type == QEvent::Show)
    for (int ms : kFrameChecksMs) QTimer::singleShot(ms, this, [this] { ReportFrame(); });
  if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) ReportFrame();
  return handled;
}

void QtFormWindow::ReportFrame() {
  if (frameChange_) frameChange_();
}
