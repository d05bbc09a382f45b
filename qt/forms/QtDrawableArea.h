#pragma once

#include <QWidget>
#include <memory>

class QtSurface;

// The drawable area of a picture box: shows its surface's image and holds the controls placed
// in the picture box. It covers itself whole, so that nothing beneath it is painted first: not
// the picture box, not the window. A drawing of many lines asks for one paint, not one a line.
class QtDrawableArea : public QWidget {
  Q_OBJECT

 public:
  QtDrawableArea(QWidget& pictureBox, std::shared_ptr<QtSurface> surface);
  ~QtDrawableArea() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();

  std::shared_ptr<QtSurface> surface_;
  bool paintAsked_ = false;  // an update of the whole area waits for its paint
};
