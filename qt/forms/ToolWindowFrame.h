#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// The frame that Windows gives a fixed tool window: borders and a small caption bar, at a given
// logical DPI (3 and 16 pixels at 96 DPI, scaled in proportion as Windows scales its metrics).
// A form's outer rectangle is the Windows one, so its client area is that rectangle less this
// frame on every desktop. Whatever frame a window manager draws instead (none, where nothing
// draws one) goes around that client area and ends where the outer rectangle ends, at its
// bottom-right corner, so that a window placed from the bottom right stands where it would.
class ToolWindowFrame {
 public:
  ToolWindowFrame(double dpiX, double dpiY);

  QMargins Margins() const { return margins_; }
  // The outer size less the frame, never smaller than one pixel each way.
  QSize ClientSize(QSize outer) const;
  QSize OuterSize(QSize client) const;
  // Where the client area goes for the outer rectangle `outer` when a window manager draws the
  // frame `drawn` around it.
  QRect Client(QRect outer, QMargins drawn) const;
  // The rectangle of `size` whose bottom-right corner is that of `rect`.
  static QRect EndingWith(QRect rect, QSize size);

 private:
  QMargins margins_;
};
