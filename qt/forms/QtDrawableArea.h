#pragma once

#include <QWidget>
#include <memory>

#include "forms/ShownPixels.h"

class QtSurface;

// The drawable area of a picture box: shows its surface's image and holds the controls placed
// in the picture box. It covers itself whole, so that nothing beneath it is painted first: not
// the picture box, not the window. A drawing of many lines asks for one paint, not one a line,
// and that paint covers only the pixels the drawing changed.
class QtDrawableArea : public QWidget {
  Q_OBJECT

 public:
  QtDrawableArea(QWidget& pictureBox, std::shared_ptr<QtSurface> surface);
  ~QtDrawableArea() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();
  void Present();

  std::shared_ptr<QtSurface> surface_;
  ShownPixels shown_;
  bool presentAsked_ = false;  // a drawing is going on: its changes are looked for once it is done
};
