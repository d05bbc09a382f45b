/*
 * Runs the shared forms contract suites against the Qt run time. The driver translates what the
 * suites ask for, such as a press at a spot or the text of an open message box, into Qt Test
 * events and Qt widget queries. Positions are given relative to a container and turned into window
 * coordinates before an event is sent, because the events go to the top-level window.
 */
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "qt/forms/QtColors.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtPictureBox.h"
#include "support/ContractFixture.h"
#include "support/QtTestSupport.h"

namespace {

// The Qt run time on the offscreen platform. The pointer is Qt's own: its events go to the
// window, which finds the widget under them and makes double clicks of them, as on a display.
class QtFormsDriver : public PointerDriver {
 public:
  FormsRuntime& Runtime() override { return *runtime_; }
  int32_t ScreenWidthPixels() const override {
    return QGuiApplication::primaryScreen()->geometry().width();
  }
  int32_t ScreenHeightPixels() const override {
    return QGuiApplication::primaryScreen()->geometry().height();
  }
  uint32_t ButtonTextColor() const override {
    return QtColors::FromQColor(QApplication::palette().color(QPalette::ButtonText));
  }

  // Run blocks, so the deadline is set up beforehand and ends the run from inside the event loop.
  // The timer is local: if the run ends earlier, it is destroyed on return and cannot end a later
  // run.
  int Run(Form& form, int deadline) override {
    QTimer ending;
    ending.setSingleShot(true);
    QObject::connect(&ending, &QTimer::timeout, [this] { runtime_->End(); });
    ending.start(deadline);
    return runtime_->Run(form);
  }
  void Pump(int milliseconds) override { QTest::qWait(milliseconds); }
  void PostClose(Form& form) override {
    QtFormWindow& window = Of(form).Window();
    // The close waits for the event loop instead of happening inside this call. Passing the window
    // as context cancels it if the window is destroyed first, when the captured reference would
    // dangle.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
  }
  std::optional<MessageBoxText> OpenMessageBox() override {
    QMessageBox* box = Box();
    if (!box) return std::nullopt;
    return MessageBoxText{box->text().toStdString(), box->windowTitle().toStdString()};
  }
  void CloseMessageBox() override {
    // Does nothing when no message box is open.
    if (QMessageBox* box = Box()) box->accept();
  }

  void Press(Form& form, const Spot& at, int16_t button, int16_t shift) override {
    QTest::mousePress(Window(form), Button(button), Modifiers(shift), InWindow(form, at));
  }
  void Release(Form& form, const Spot& at, int16_t button, int16_t shift) override {
    QTest::mouseRelease(Window(form), Button(button), Modifiers(shift), InWindow(form, at));
  }
  void DoubleClick(Form& form, const Spot& at) override {
    QTest::mouseDClick(Window(form), Qt::LeftButton, Qt::NoModifier, InWindow(form, at));
  }
  void MoveTo(Form& form, const Spot& at) override {
    QTest::mouseMove(Window(form), InWindow(form, at));
  }

 private:
  static QtForm& Of(Form& form) { return dynamic_cast<QtForm&>(form); }
  // Qt gives a null handle until the native window exists, so the form must have one before
  // pointer events are sent to it.
  static QWindow* Window(Form& form) { return Of(form).Window().windowHandle(); }
  static QMessageBox* Box() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  }
  // 2 is right and 4 is middle; other values, 0 included, count as left.
  static Qt::MouseButton Button(int16_t button) {
    return button == 2 ? Qt::RightButton : button == 4 ? Qt::MiddleButton : Qt::LeftButton;
  }
  // Only bit 1 is translated: a shift of 3 gives Shift alone, and 2 gives no modifier.
  static Qt::KeyboardModifiers Modifiers(int16_t shift) {
    return shift & 1 ? Qt::ShiftModifier : Qt::NoModifier;
  }
  // The container must be the form's own name or that of a picture box in it, since the search
  // result is used unchecked. In a box whose client area starts at 12, 22 in the window, the spot
  // 5, 5 becomes 17, 27.
  static QPoint InWindow(Form& form, const Spot& at) {
    QtFormWindow& window = Of(form).Window();
    QWidget* container = &window;
    if (at.container != Of(form).Name())
      container = &window.findChild<QtPictureBox*>(QString::fromStdString(at.container))->Client();
    return container->mapTo(&window, QPoint(at.x, at.y));
  }

  std::unique_ptr<QtFormsRuntime> runtime_ = MakeRuntime();
};

// One driver class serves both suites, handed over as the driver type that each suite works with.
INSTANTIATE_TEST_SUITE_P(Qt, FormsContract,
                         ::testing::Values(&DriverOf<QtFormsDriver, FormsDriver>));
INSTANTIATE_TEST_SUITE_P(Qt, FormsPointerContract,
                         ::testing::Values(&DriverOf<QtFormsDriver, PointerDriver>));

}  // namespace
