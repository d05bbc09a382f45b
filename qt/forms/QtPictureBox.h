#pragma once

#include <QWidget>
#include <memory>

#include "platform/Forms.h"

class QtDrawableArea;
class QtScreen;
class QtSurface;

// A picture box: an optional sunken border around the drawable area, which shows the image of
// its surface and holds the controls placed in the picture box, clipped to it. The border and
// the area cover the box whole: nothing beneath the box is painted first.
class QtPictureBox : public QWidget, public Control {
  Q_OBJECT

 public:
  QtPictureBox(const ControlLayout& layout, QWidget& container, const QtScreen& screen);

  std::string Caption() const override { return {}; }  // a picture box has no caption
  void Caption(const std::string&) override {}
  uint32_t ForeColor() const override { return foreColor_; }
  void ForeColor(uint32_t color) override { foreColor_ = color; }
  TwipsRect Rect() const override { return rect_; }

  const std::shared_ptr<QtSurface>& Drawing() const { return surface_; }
  // The drawable area, parent of the contained controls.
  QWidget& Client();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TwipsRect rect_;
  uint32_t foreColor_;
  int border_;
  std::shared_ptr<QtSurface> surface_;
  QtDrawableArea* client_;
};
