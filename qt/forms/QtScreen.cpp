#include "qt/forms/QtScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// None where no screen can be asked.
QPointF LogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? QPointF(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()) : QPointF();
}

QRect Geometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

// Qt takes the work area from the window manager (_NET_WORKAREA on X11) and cuts it to the
// screen; where nothing is known it is the whole screen.
QRect Available() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

QtScreen::QtScreen() : QtScreen(LogicalDpi()) {}

QtScreen::QtScreen(QPointF dpi) : scale_(dpi.x(), dpi.y()), toolFrame_(dpi.x(), dpi.y()) {}

int32_t QtScreen::Width() const {
  return TwipsX(Geometry().width());
}
int32_t QtScreen::Height() const {
  return TwipsY(Geometry().height());
}
int32_t QtScreen::Left() const {
  return TwipsX(Geometry().x());
}
int32_t QtScreen::Top() const {
  return TwipsY(Geometry().y());
}

TwipsRect QtScreen::WorkArea() const {
  const QRect area = Available();
  return scale_.Twips(PixelRect{area.x(), area.y(), area.width(), area.height()});
}
