/*
 * Paints a caption, and a background if one is set, from an image kept between paints. The
 * constructor and the setters store what the label should look like and drop the image; the next
 * paint rebuilds it through Drawn. Resizes and changes of font, palette or pixel ratio also force
 * a rebuild, so whatever else comes to affect the text must reset drawn_ too.
 */
#include "qt/QtLabel.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "qt/FontCatalog.h"
#include "qt/QtColors.h"
#include "qt/QtScreen.h"

namespace {

// CR LF, a lone CR and a lone LF each break the line, as they do in a classic label.
QString LineBreaks(const std::string& caption) {
  QString text = QString::fromStdString(caption);
  // The pair goes first: "a\r\nb" must give one break, and replacing lone CRs before it would give
  // two.
  if (text.contains(u'\r'))
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  return text;
}

}  // namespace

QtLabel::QtLabel(const ControlLayout& layout, QWidget& container, const QtScreen& screen,
                 const FontCatalog& fonts)
    : QWidget(&container),
      foreColor_(layout.ForeColor),
      backColor_(layout.BackColor),
      align_(layout.Align),
      rect_(layout.Rect) {
  setObjectName(QString::fromStdString(layout.Name));
  // Width and height are held at 0 or more, while the position may be negative.
  setGeometry(screen.PixelsX(rect_.Left), screen.PixelsY(rect_.Top),
              std::max(0, screen.PixelsX(rect_.Width)), std::max(0, screen.PixelsY(rect_.Height)));
  setFont(fonts.Font(layout.Font));
  setMouseTracking(true);
  Caption(layout.Caption);
}

void QtLabel::Caption(const std::string& text) {
  // A null text_ means that no caption has been converted yet, so that first call goes on even if
  // the text equals caption_.
  if (text == caption_ && !text_.isNull()) return;
  caption_ = text;
  text_ = LineBreaks(text);
  Changed();
}

uint32_t QtLabel::ForeColor() const {
  // Without a colour of its own the label follows the palette, which is why a palette change drops
  // the image.
  return foreColor_ ? *foreColor_ : QtColors::FromQColor(palette().color(QPalette::ButtonText));
}

void QtLabel::ForeColor(uint32_t color) {
  if (foreColor_ == color) return;
  foreColor_ = color;
  Changed();
}

int QtLabel::TextFlags() const {
  int horizontal = Qt::AlignLeft;
  if (align_ == Alignment::Right) horizontal = Qt::AlignRight;
  if (align_ == Alignment::Center) horizontal = Qt::AlignHCenter;
  return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

void QtLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (backColor_) painter.fillRect(rect(), QtColors::ToQColor(*backColor_));
  painter.drawImage(0, 0, Drawn());
}

void QtLabel::resizeEvent(QResizeEvent*) {
  drawn_ = QImage();
}

void QtLabel::changeEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::FontChange || type == QEvent::PaletteChange) drawn_ = QImage();
  QWidget::changeEvent(event);
}

void QtLabel::Changed() {
  drawn_ = QImage();
  update();
}

const QImage& QtLabel::Drawn() {
  const qreal ratio = devicePixelRatioF();
  if (!drawn_.isNull() && drawn_.devicePixelRatio() == ratio) return drawn_;
  // The image is in device pixels: a 100 by 20 label at ratio 1.5 gets 150 by 30. With the ratio
  // set on it, the painter still works in the widget's coordinates, so rect() fits.
  drawn_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  drawn_.setDevicePixelRatio(ratio);
  // The text takes its size in pixels from the image's resolution: the widget's own.
  drawn_.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
  // Converts dots per inch to dots per metre: 96 / 0.0254 rounds to 3780.
  drawn_.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
  drawn_.fill(Qt::transparent);
  QPainter painter(&drawn_);
  painter.setPen(QtColors::ToQColor(ForeColor()));
  painter.setFont(font());
  painter.drawText(rect(), TextFlags(), text_);
  return drawn_;
}
