/*
 * Passes the window system's events for a form's top-level window on to two optional callbacks: a
 * close request, and a notice that the outer frame may differ after a show, move or resize.
 */
#include "qt/QtFormWindow.h"

#include <QCloseEvent>

QtFormWindow::QtFormWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {}

QMargins QtFormWindow::FrameMargins() const {
  const QRect frame = frameGeometry(), client = geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

void QtFormWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps Qt from hiding the window; closing is left to the callback.
  event->ignore();
  if (closeRequest_) closeRequest_();
}

bool QtFormWindow::event(QEvent* event) {
  // The base class handles the event first, so the callback runs after Qt's own handling.
  const bool handled = QWidget::event(event);
  const QEvent::Type type = event->type();
  if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && frameChange_)
    frameChange_();
  return handled;
}
