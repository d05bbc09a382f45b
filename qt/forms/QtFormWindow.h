#pragma once

#include <QMargins>
#include <QWidget>
#include <functional>

// The top-level window of a form: a fixed tool window with a small caption bar and no buttons
// (on X11 a utility window, X11WindowState::Utility).
// A close request from outside is refused here and handed to the form, which unloads itself;
// a change of the window manager's frame is reported so the form can keep its outer rectangle.
class QtFormWindow : public QWidget {
  Q_OBJECT

 public:
  QtFormWindow();

  void OnCloseRequest(std::function<void()> handler) { closeRequest_ = std::move(handler); }
  void OnFrameChange(std::function<void()> handler) { frameChange_ = std::move(handler); }
  // The frame around the client area as the window manager draws it; none without one.
  QMargins FrameMargins() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ReportFrame();

  std::function<void()> closeRequest_;
  std::function<void()> frameChange_;
};
