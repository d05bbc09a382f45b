#include "qt/forms/QtLabel.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "qt/forms/FontCatalog.h"
#include "qt/forms/QtAccessible.h"
#include "qt/forms/QtColors.h"
#include "qt/forms/QtScreen.h"

namespace {

// CR LF, a lone CR and a lone LF each break the line, as they do in a classic label.
QString LineBreaks(const std::string& caption) {
  QString text = QString::fromStdString(caption);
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
  setGeometry(screen.PixelsX(rect_.Left), screen.PixelsY(rect_.Top),
              std::max(0, screen.PixelsX(rect_.Width)), std::max(0, screen.PixelsY(rect_.Height)));
  setFont(fonts.Font(layout.Font));
  setMouseTracking(true);
  Caption(layout.Caption);
}

void QtLabel::Caption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  Changed();
  QtAccessible::CaptionChanged(*this);
}

uint32_t QtLabel::ForeColor() const {
  return foreColor_ ? *foreColor_ : QtColors::FromQColor(palette().color(QPalette::ButtonText));
}

void QtLabel::ForeColor(uint32_t color) {
  if (foreColor_ == color) return;
  foreColor_ = color;
  Changed();
}

QString QtLabel::DisplayText() const {
  return LineBreaks(caption_);
}

int QtLabel::TextFlags() const {
  int horizontal = Qt::AlignLeft;
  if (align_ == Alignment::Right) horizontal = Qt::AlignRight;
  if (align_ == Alignment::Center) horizontal = Qt::AlignHCenter;
  return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

// Only the caption's own pixels show through a transparent label: a paint that misses them,
// because it is for a neighbour that overlaps the label's box, leaves the label alone.
void QtLabel::paintEvent(QPaintEvent* event) {
  const QImage& drawn = Drawn();
  if (!backColor_ && !event->region().intersects(inked_)) return;
  QPainter painter(this);
  if (backColor_) painter.fillRect(rect(), QtColors::ToQColor(*backColor_));
  painter.drawImage(0, 0, drawn);
}

void QtLabel::resizeEvent(QResizeEvent*) {
  stale_ = true;
}

void QtLabel::changeEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::FontChange) {
    glyphs_ = QRawFont();
    bitmapOnly_.reset();
  }
  if (type == QEvent::FontChange || type == QEvent::PaletteChange) stale_ = true;
  QWidget::changeEvent(event);
}

// Only the pixels of the old and the new caption change. A hidden label is drawn when it is
// next painted: showing the window paints it whole.
void QtLabel::Changed() {
  const QRect before = inked_;
  stale_ = true;
  if (!isVisible()) return;
  Drawn();
  update(backColor_ ? rect() : before.united(inked_));
}

const QImage& QtLabel::Drawn() {
  const qreal ratio = devicePixelRatioF();
  if (!stale_ && drawn_.devicePixelRatio() == ratio) return drawn_;
  if (!bitmapOnly_) bitmapOnly_ = !QFontDatabase::isSmoothlyScalable(font().family());
  // A font of bitmap strikes only has no glyphs of the size that a ratio above 1 asks for: its
  // glyphs would stay as small as at 1, spread over advances that do grow. Its caption is drawn
  // at 1 and enlarged, as a screen that scales shows it, so it keeps its shape and its box.
  if (ratio > 1 && *bitmapOnly_) {
    const bool whole = ratio == std::floor(ratio);
    QImage unscaled;
    Draw(unscaled, 1);
    drawn_ = unscaled.scaled(size() * ratio, Qt::IgnoreAspectRatio,
                             whole ? Qt::FastTransformation : Qt::SmoothTransformation);
    drawn_.setDevicePixelRatio(ratio);
  } else {
    Draw(drawn_, ratio);
  }
  stale_ = false;
  inked_ = Inked(drawn_);
  return drawn_;
}

// Into the image of the last caption where it still fits: a new image, and the paint engine
// that a painter makes for it, would cost as much as the drawing itself.
void QtLabel::Draw(QImage& image, qreal ratio) {
  const QSize pixels = size() * ratio;
  if (image.size() != pixels) image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  // The text takes its size in pixels from the image's resolution: the widget's own.
  image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
  image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(QtColors::ToQColor(ForeColor()));
  painter.setFont(font());
  const QString text = DisplayText();
  if (!DrawFigures(painter, text)) painter.drawText(rect(), TextFlags(), text);
}

// A figure (digits, separators and a sign, on one line that fits) needs no shaping: its glyphs
// and their advances come straight from the font, which costs half of laying it out when the
// caches are cold, as they are at every tick. It lands on the same pixels as drawText.
bool QtLabel::DrawFigures(QPainter& painter, const QString& text) {
  static const QString kFigureCharacters = QStringLiteral("0123456789,.-");
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (!kFigureCharacters.contains(c)) return false;
  if (!glyphs_.isValid()) glyphs_ = QRawFont::fromFont(font());
  if (!glyphs_.isValid()) return false;
  const QList<quint32> indexes = glyphs_.glyphIndexesForString(text);
  if (indexes.size() != text.size() || indexes.contains(0u)) return false;
  const QList<QPointF> advances =
      glyphs_.advancesForGlyphIndexes(indexes, QRawFont::KernedAdvances);
  QList<QPointF> positions;
  positions.reserve(advances.size());
  qreal width = 0;
  for (const QPointF& advance : advances) {
    // A fractional advance is placed as the layout would place it: not tried here.
    if (advance.x() != std::round(advance.x())) return false;
    positions.push_back(QPointF(width, 0));
    width += advance.x();
  }
  if (width > this->width()) return false;
  qreal left = 0;
  if (align_ == Alignment::Right) left = this->width() - width;
  if (align_ == Alignment::Center) left = (this->width() - width) / 2;
  QGlyphRun run;
  run.setRawFont(glyphs_);
  run.setGlyphIndexes(indexes);
  run.setPositions(positions);
  painter.drawGlyphRun(QPointF(left, QFontMetricsF(font()).ascent()), run);
  return true;
}

// A row is looked into from the right only as far as it can widen what was found so far.
QRect QtLabel::Inked(const QImage& image) {
  const int width = image.width(), height = image.height();
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < width && qAlpha(row[x]) == 0) ++x;
    if (x == width) continue;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, x);
    int end = width - 1;
    while (end > right && qAlpha(row[end]) == 0) --end;
    right = std::max(right, end);
  }
  if (right < 0) return {};
  const qreal ratio = image.devicePixelRatio();
  // In the widget's own coordinates, rounded outwards.
  return QRectF(left / ratio, top / ratio, (right - left + 1) / ratio, (bottom - top + 1) / ratio)
      .toAlignedRect();
}
