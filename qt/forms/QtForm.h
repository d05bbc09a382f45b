#pragma once

#include <QMargins>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/FormBase.h"
#include "forms/OuterRect.h"
#include "platform/Forms.h"
#include "qt/forms/QtMouseRouter.h"

class QtFormsRuntime;
class QtFormWindow;
class QtLabel;
class QtPictureBox;
class QWidget;

// A form built from its layout: the window, its labels and picture boxes in creation order
// (later ones on top; picture boxes above the labels of their container), its timers and image
// lists.
class QtForm : public FormBase<QWidget> {
 public:
  QtForm(const FormLayout& layout, FormEventSink& sink, QtFormsRuntime& runtime, int32_t hWnd);
  ~QtForm() override;

  int32_t hWnd() const override { return hWnd_; }
  bool Visible() const override;
  void Show() override;
  void Hide() override;
  int32_t WindowState() const override;
  void WindowState(int32_t state) override;
  TwipsRect Rect() const override;
  void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
  int32_t ScaleMode() const override { return ScaleModes::vbTwips; }
  void SetFocus() override;

  QtFormWindow& Window() { return *window_; }
  // Sets the outer rectangle in screen pixels; either part may stay as it is.
  void MovePixels(std::optional<QPoint> topLeft, std::optional<QSize> size);

 protected:
  Control& BuildLabel(const ControlLayout& layout, QWidget& container) override;
  BuiltPicture BuildPictureBox(const ControlLayout& layout, QWidget& container) override;
  std::unique_ptr<Timer> BuildTimer(const ControlLayout& layout) override;
  std::unique_ptr<ImageList> BuildImageList(const ControlLayout& layout) override;
  bool ProgramEnded() const override;
  void Unloaded() override;

 private:
  QPointF Twips(QPointF pixels) const;
  void ApplyOuter();
  QRect Asked() const;
  QRect OuterPixels() const;
  void PlaceThroughCompositor();
  void FrameChanged();

  QtFormsRuntime& runtime_;
  int32_t hWnd_;
  OuterRect outer_;  // the outer rectangle last asked for
  QMargins appliedMargins_;

  QtMouseRouter router_;
  std::unique_ptr<QtFormWindow> window_;
  std::vector<QtPictureBox*> pictureBoxes_;
};
