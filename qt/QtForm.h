#pragma once

#include <QMargins>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "qt/QtMouseRouter.h"

class QtFormsRuntime;
class QtFormWindow;
class QtLabel;
class QtPictureBox;
class QtTimer;
class QtImageList;
class QWidget;

// A form built from its layout: the window, its labels and picture boxes in creation order
// (later ones on top), its timers and image lists. Every event of the form and its controls
// passes through Deliver, which drops it once the form is unloaded or the program has ended
// and keeps an exception of the sink from escaping into the event loop.
class QtForm : public Form {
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
  void Unload() override;

  Control& Controls(const std::string& name) override;
  std::shared_ptr<Surface> Picture(const std::string& name) override;
  Timer& Timers(const std::string& name) override;
  ImageList& Images(const std::string& name) override;

  const std::string& Name() const { return name_; }
  bool Loaded() const { return loaded_; }
  QtFormWindow& Window() { return *window_; }
  // Raises Load once; Run calls it before entering the event loop.
  void Load();
  void Deliver(const std::string& source, FormEvent event, const MouseArgs& args);
  // Sets the outer rectangle in screen pixels; either part may stay as it is.
  void MovePixels(std::optional<QPoint> topLeft, std::optional<QSize> size);
  void StopTimers();

 private:
  // The outer rectangle last asked for, in both units: while the window still has those
  // pixels, Rect reports the twips asked for instead of the rounded-down pixels.
  struct OuterRect {
    TwipsRect twips;
    QRect pixels;
  };

  void Build(const FormLayout& layout);
  QWidget& ContainerOf(const ControlLayout& control);
  void ApplyOuter(const OuterRect& outer);
  QRect OuterPixels() const;
  void PlaceThroughCompositor();
  void FrameChanged();
  template <class T>
  static T* Find(std::vector<std::pair<std::string, T*>>& items, const std::string& name);

  QtFormsRuntime& runtime_;
  FormEventSink& sink_;
  std::string name_;
  int32_t hWnd_;
  bool loaded_ = true;
  bool loadRaised_ = false;
  bool unloading_ = false;
  OuterRect outer_;
  QMargins appliedMargins_;

  QtMouseRouter router_;
  std::unique_ptr<QtFormWindow> window_;
  std::vector<std::pair<std::string, Control*>> controls_;
  std::vector<std::pair<std::string, QtPictureBox*>> pictures_;
  std::vector<std::unique_ptr<QtTimer>> ownedTimers_;
  std::vector<std::pair<std::string, QtTimer*>> timers_;
  std::vector<std::unique_ptr<QtImageList>> ownedImages_;
  std::vector<std::pair<std::string, QtImageList*>> images_;
};
