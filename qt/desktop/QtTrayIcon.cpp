#include "qt/desktop/QtTrayIcon.h"

#include <QCursor>
#include <QEvent>
#include <QToolTip>
#include <cstring>

void QtTrayIcon::Tip(const char (&field)[kTipBytes], bool atOnce) {
  const size_t length = strnlen(field, kTipBytes);
  if (length != strnlen(tip_.data(), kTipBytes) || std::memcmp(field, tip_.data(), length) != 0) {
    tip_.fill(0);
    std::memcpy(tip_.data(), field, length);
    pending_ = true;
  }
  if (pending_ && (atOnce || TipOpen())) HandOver();
}

// Looked at only since the icon's tooltip was asked for: nearly every refresh comes while none
// is open, and the look would be most of what it pays here.
bool QtTrayIcon::TipOpen() {
  tipAsked_ = tipAsked_ && QToolTip::isVisible();
  return tipAsked_;
}

QString QtTrayIcon::TipText(const char* field, size_t size) {
  const size_t length = strnlen(field, size);
  QString text = QString::fromUtf8(field, static_cast<qsizetype>(length));
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// An X11 tray sends the icon the tooltip event before it shows the tooltip it has been given.
bool QtTrayIcon::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    tipAsked_ = true;
    if (pending_) HandOver();
  }
  return QSystemTrayIcon::event(event);
}

void QtTrayIcon::HandOver() {
  pending_ = false;
  const QString text = TipText(tip_.data(), tip_.size());
  if (text == toolTip()) return;
  setToolTip(text);
  // setToolTip leaves a tooltip that is open on screen as it was. The pointer is asked for only
  // then: asking is a round trip to the display server.
  if (!QToolTip::isVisible()) return;
  const QPoint cursor = QCursor::pos();
  if (geometry().contains(cursor)) QToolTip::showText(cursor, text);
}
