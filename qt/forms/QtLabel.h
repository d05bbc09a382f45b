#pragma once

#include <QImage>
#include <QRawFont>
#include <QWidget>
#include <optional>

#include "platform/Forms.h"

class QtScreen;
class FontCatalog;

// A classic label: its caption drawn in its fore colour and font, aligned left, right or
// centred from the top edge, broken at line feeds and wrapped at word boundaries to its width,
// and cut at its edges. With no back colour it is transparent.
class QtLabel : public QWidget, public Control {
  Q_OBJECT

 public:
  QtLabel(const ControlLayout& layout, QWidget& container, const QtScreen& screen,
          const FontCatalog& fonts);

  std::string Caption() const override { return caption_; }
  void Caption(const std::string& text) override;
  uint32_t ForeColor() const override;
  void ForeColor(uint32_t color) override;
  TwipsRect Rect() const override { return rect_; }

  // The caption as drawn: line breaks as line feeds.
  QString DisplayText() const;
  int TextFlags() const;
  // The caption drawn once on a transparent image: laying the text out is the dear part of a
  // paint, and a label is painted again whenever anything beneath or beside it changes.
  const QImage& Drawn();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Changed();
  void Draw(QImage& image, qreal ratio);
  bool DrawFigures(QPainter& painter, const QString& text);
  // The smallest rectangle that holds every pixel of the image that is not transparent.
  static QRect Inked(const QImage& image);

  std::string caption_;
  std::optional<uint32_t> foreColor_;  // none: the palette's button-text colour
  std::optional<uint32_t> backColor_;
  Alignment align_;
  TwipsRect rect_;
  QImage drawn_;
  bool stale_ = true;               // drawn_ is to draw again
  QRect inked_;                     // where the caption's pixels are
  QRawFont glyphs_;                 // of font(); invalid: to look up again
  std::optional<bool> bitmapOnly_;  // whether font() has no outlines; none: to look up again
};
