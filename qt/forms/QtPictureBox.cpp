/*
 * Builds a picture box from its layout: an outer widget that paints only the border, and an inner
 * drawable area that shares a QtSurface with it. The constructor converts the rectangle from twips
 * to pixels and takes the border off to size both the area and the surface, so the two agree.
 */
#include "qt/forms/QtPictureBox.h"

#include <QPainter>
#include <algorithm>

#include "qt/forms/QtColors.h"
#include "qt/forms/QtDrawableArea.h"
#include "qt/forms/QtScreen.h"
#include "qt/forms/QtSurface.h"

namespace {

constexpr uint32_t kDefaultBackColor = 0;  // black
// A single-line border is drawn as the classic sunken edge, two pixels wide.
constexpr int kBorderPixels = 2;

// Draws two nested frames, each one pixel wide. For a box of 100 by 50 at 0,0 the outer one ends
// at 99,49 and the inner one runs from 1,1 to 98,48. The second pen comes last and so owns the
// bottom left and top right corners that both pairs of lines share.
void SunkenEdge(QPainter& painter, QRect r, const QPalette& palette) {
  auto edge = [&painter](QRect box, const QColor& topLeft, const QColor& bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
  };
  edge(r, palette.color(QPalette::Dark), palette.color(QPalette::Light));
  edge(r.adjusted(1, 1, -1, -1), palette.color(QPalette::Shadow), palette.color(QPalette::Button));
}

}  // namespace

QtPictureBox::QtPictureBox(const ControlLayout& layout, QWidget& container, const QtScreen& screen)
    : QWidget(&container),
      rect_(layout.Rect),
      foreColor_(layout.ForeColor.value_or(
          QtColors::FromQColor(container.palette().color(QPalette::ButtonText)))),
      border_(layout.BorderStyle == 1 ? kBorderPixels : 0) {
  setObjectName(QString::fromStdString(layout.Name));
  const QRect outer(screen.PixelsX(rect_.Left), screen.PixelsY(rect_.Top),
                    std::max(0, screen.PixelsX(rect_.Width)),
                    std::max(0, screen.PixelsY(rect_.Height)));
  setGeometry(outer);
  // The border takes its width on both sides: 100 by 50 leaves 96 by 46. A box smaller than its
  // border gets an empty area, not a negative size.
  const QSize inner = (outer.size() - QSize(2 * border_, 2 * border_)).expandedTo(QSize(0, 0));
  surface_ = std::make_shared<QtSurface>(inner, layout.BorderStyle,
                                         layout.BackColor.value_or(kDefaultBackColor),
                                         screen.TwipsPerPixelX(), screen.TwipsPerPixelY());
  client_ = new QtDrawableArea(*this, surface_);
  client_->setGeometry(QRect(QPoint(border_, border_), inner));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  client_->setMouseTracking(true);
}

QWidget& QtPictureBox::Client() {
  return *client_;
}

// The drawable area paints itself: what is left here is the border, if any.
void QtPictureBox::paintEvent(QPaintEvent*) {
  if (border_ == 0) return;
  QPainter painter(this);
  SunkenEdge(painter, rect(), palette());
}
