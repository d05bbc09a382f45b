#include "qt/forms/ToolWindowFrame.h"

#include <cmath>

namespace {

// SM_CXFIXEDFRAME and SM_CYSMCAPTION at 96 DPI, as Wine reports them for a tool window with
// WS_CAPTION and no sizing frame (the classic metrics: a 15-pixel small caption and the line
// below it). The Windows forms run time's client area for the same outer rectangle is the check.
constexpr int kBorder96 = 3;
constexpr int kSmallCaption96 = 16;
constexpr double kBaseDpi = 96;

// As GetSystemMetricsForDpi: in proportion to the DPI, rounded to the nearest pixel; a DPI that
// cannot be known counts as 96.
int Scaled(int at96, double dpi) {
  if (!(dpi > 0)) dpi = kBaseDpi;
  return static_cast<int>(std::lround(at96 * dpi / kBaseDpi));
}

}  // namespace

ToolWindowFrame::ToolWindowFrame(double dpiX, double dpiY)
    : margins_(Scaled(kBorder96, dpiX), Scaled(kBorder96, dpiY) + Scaled(kSmallCaption96, dpiY),
               Scaled(kBorder96, dpiX), Scaled(kBorder96, dpiY)) {}

QSize ToolWindowFrame::ClientSize(QSize outer) const {
  return outer.shrunkBy(margins_).expandedTo(QSize(1, 1));
}

QSize ToolWindowFrame::OuterSize(QSize client) const {
  return client.grownBy(margins_);
}

QRect ToolWindowFrame::Client(QRect outer, QMargins drawn) const {
  return EndingWith(outer, ClientSize(outer.size()).grownBy(drawn)).marginsRemoved(drawn);
}

QRect ToolWindowFrame::EndingWith(QRect rect, QSize size) {
  const QPoint end = rect.topLeft() + QPoint(rect.width(), rect.height());
  return QRect(end - QPoint(size.width(), size.height()), size);
}
