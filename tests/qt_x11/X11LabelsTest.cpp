#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "monitor/MainLayout.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtFormsRuntime.h"
#include "qt/forms/QtLabel.h"
#include "qt/forms/QtScreen.h"
#include "support/QtTestApplication.h"

namespace {

class NoEvents : public FormEventSink {
 public:
  void OnEvent(const std::string&, FormEvent, const MouseArgs&) override {}
};

// The monitor's window on the real X server with its widest texts, shown and grabbed from the
// screen in device pixels. With WIREWATCH_SCREENSHOT set, the picture is saved there to be
// looked at.
struct Shown {
  std::unique_ptr<Form> form;
  QtFormWindow* window = nullptr;
  QImage shot;
};

// The window as the X server shows it, in device pixels; saved to `keep` when it is given.
QImage Grab(const QWidget& window, const char* keep = nullptr) {
  QTemporaryDir dir;
  const QString file = keep && *keep ? QString::fromLocal8Bit(keep) : dir.filePath("window.png");
  QProcess grab;
  grab.start("import", {"-window", QString::number(window.winId()), file});
  if (!grab.waitForFinished(20000)) return QImage();
  return QImage(file).convertToFormat(QImage::Format_RGB32);
}

void ShowMonitor(QtFormsRuntime& runtime, FormEventSink& sink, Shown& shown) {
  shown.form = runtime.CreateForm(MainLayout(), sink);
  const std::pair<const char*, const char*> texts[] = {
      {"lblRecv", "-2,147,483,648"},
      {"lblSent", "2,147,483,647"},
      {"lblBPSs", "-2147483648"},
      {"lblBPSr", "2147483647"},
      {"lblType", "Local Area Connection - 100 Mbps"}};
  for (auto [name, text] : texts) shown.form->Controls(name).Caption(text);
  shown.form->Move(150, 150, 3300, 3300);  // tall enough to show Label5 as well
  shown.form->Show();
  shown.window = &static_cast<QtForm&>(*shown.form).Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.window->windowHandle()));
  QTest::qWait(300);
  shown.shot = Grab(*shown.window, std::getenv("WIREWATCH_SCREENSHOT"));
  ASSERT_FALSE(shown.shot.isNull()) << "import made no picture";
}

QColor ForeOf(const QtLabel& label) {
  const uint32_t color = label.ForeColor();
  return QColor(qRgb(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                     static_cast<int>(color >> 16 & 0xFF)));
}

// The pixels of the label's own colour, or near it where the font is smoothed, inside `box`.
QRect Ink(const QImage& image, QRect box, QColor fore) {
  QRect ink;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      if (!image.valid(x, y)) continue;
      const QColor p(image.pixel(x, y));
      if (std::abs(p.red() - fore.red()) + std::abs(p.green() - fore.green()) +
              std::abs(p.blue() - fore.blue()) <
          60)
        ink |= QRect(x, y, 1, 1);
    }
  return ink;
}

// The label's caption as it would be drawn at a ratio of 1, on white.
QRect InkAtOne(const QtLabel& label) {
  QImage image(label.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(label.logicalDpiX() / 0.0254));
  image.setDotsPerMeterY(qRound(label.logicalDpiY() / 0.0254));
  QPainter painter(&image);
  painter.setPen(ForeOf(label));
  painter.setFont(label.font());
  painter.drawText(label.rect(), label.TextFlags(), label.DisplayText());
  painter.end();
  return Ink(image, image.rect(), ForeOf(label));
}

// The bounding box of the pixels that differ between two pictures of one size.
QRect Changed(const QImage& before, const QImage& after) {
  QRect changed;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
  return changed;
}

// Where the label's caption may show, in window pixels: its layout rectangle, every pixel that
// the rectangle in twips touches, from its container's client origin, within that client area.
QRect BoxOf(const QtLabel& label, const QWidget& window, const QtScreen& screen) {
  const TwipsRect twips = label.Rect();
  const int tx = screen.TwipsPerPixelX(), ty = screen.TwipsPerPixelY();
  auto down = [](int32_t v, int per) { return static_cast<int>(std::floor(double(v) / per)); };
  auto up = [](int32_t v, int per) { return static_cast<int>(std::ceil(double(v) / per)); };
  const QRect box(
      QPoint(down(twips.Left, tx), down(twips.Top, ty)),
      QPoint(up(twips.Left + twips.Width, tx) - 1, up(twips.Top + twips.Height, ty) - 1));
  const QWidget& container = *label.parentWidget();
  const QPoint origin = container.mapTo(&window, QPoint(0, 0));
  return box.intersected(container.rect()).translated(origin);
}

// Where the whole caption lands, drawn with the label's font and flags from its top left and
// never cut, in window pixels.
QRect WholeCaption(const QtLabel& label, const QWidget& window) {
  const int margin = 200;
  QImage image(label.size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
  image.fill(Qt::black);
  image.setDotsPerMeterX(qRound(label.logicalDpiX() / 0.0254));
  image.setDotsPerMeterY(qRound(label.logicalDpiY() / 0.0254));
  QImage blank = image.copy();
  QPainter painter(&image);
  painter.setPen(Qt::white);
  painter.setFont(label.font());
  painter.drawText(QRect(QPoint(margin, margin), label.size()),
                   label.TextFlags() | Qt::TextDontClip, label.DisplayText());
  painter.end();
  return Changed(blank, image)
      .translated(label.mapTo(&window, QPoint(0, 0)) - QPoint(margin, margin));
}

std::string Text(const QRect& r) {
  return "(" + std::to_string(r.left()) + "," + std::to_string(r.top()) + ")-(" +
         std::to_string(r.right()) + "," + std::to_string(r.bottom()) + ")";
}

// Each caption's pixels on screen (what changes when it is emptied) lie in its layout box, and
// are all of the caption: as wide and tall as the caption drawn uncut, where that one puts them.
TEST(X11LabelsTest, MonitorCaptionsShowInsideTheirBoxes) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  QtTestApplication::Get();
  QtFormsRuntime runtime(QtTestApplication::Argc(), QtTestApplication::Argv());
  NoEvents sink;
  Shown shown;
  ShowMonitor(runtime, sink, shown);
  if (HasFatalFailure()) return;
  int checked = 0;
  for (QtLabel* label : shown.window->findChildren<QtLabel*>()) {
    if (label->DisplayText().isEmpty()) continue;
    const std::string name = label->objectName().toStdString();
    const std::string caption = label->Caption();
    label->Caption("");
    QTest::qWait(100);
    const QImage without = Grab(*shown.window);
    label->Caption(caption);
    QTest::qWait(100);
    ASSERT_EQ(without.size(), shown.shot.size()) << name;

    const QRect box = BoxOf(*label, *shown.window, runtime.Pixels());
    const QRect ink = Changed(without, shown.shot);
    const QRect whole = WholeCaption(*label, *shown.window);
    EXPECT_FALSE(ink.isEmpty()) << name << " shows no text";
    EXPECT_TRUE(box.contains(ink)) << name << ": ink at " << Text(ink) << ", box " << Text(box);
    EXPECT_TRUE(box.contains(whole))
        << name << ": the caption needs " << Text(whole) << ", box " << Text(box);
    const QMargins cut(ink.left() - whole.left(), ink.top() - whole.top(),
                       whole.right() - ink.right(), whole.bottom() - ink.bottom());
    EXPECT_TRUE(std::max({cut.left(), cut.top(), cut.right(), cut.bottom()}) <= 1)
        << name << ": shows " << Text(ink) << " of the caption at " << Text(whole);
    ++checked;
  }
  EXPECT_EQ(checked, 12) << "captions of the monitor's labels";
}

// At a device pixel ratio of 2 every caption is twice as tall and as wide as at 1, all of it
// inside its box: a font of bitmap strikes only would keep its glyphs at 1 over doubled
// advances. Qt takes the ratio from the environment at start, so the check runs in a process
// of its own.
TEST(X11LabelsTest, AtRatioTwoCaptionsDoubleAndStillFit) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  if (!std::getenv("WIREWATCH_RATIO_CHILD")) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "2");
    env.insert("WIREWATCH_RATIO_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe",
                {"--gtest_filter=X11LabelsTest.AtRatioTwoCaptionsDoubleAndStillFit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    return;
  }
  QtTestApplication::Get();
  QtFormsRuntime runtime(QtTestApplication::Argc(), QtTestApplication::Argv());
  NoEvents sink;
  Shown shown;
  ShowMonitor(runtime, sink, shown);
  if (HasFatalFailure()) return;
  const qreal ratio = shown.window->devicePixelRatioF();
  ASSERT_EQ(ratio, 2.0) << "QT_SCALE_FACTOR=2 gave another ratio";
  for (QtLabel* label : shown.window->findChildren<QtLabel*>()) {
    if (label->DisplayText().isEmpty()) continue;
    const std::string name = label->objectName().toStdString();
    const QRect box(label->mapTo(shown.window, QPoint(0, 0)) * 2, label->size() * 2);
    const QRect ink = Ink(shown.shot, box, ForeOf(*label));
    const QRect one = InkAtOne(*label);
    ASSERT_FALSE(one.isEmpty()) << name;
    EXPECT_GE(ink.height(), one.height() * 2 - 2)
        << name << ": glyphs " << ink.height() << " px tall, at 1 " << one.height();
    EXPECT_GE(ink.width(), one.width() * 2 - 4)
        << name << ": caption " << ink.width() << " px wide in a box of " << box.width()
        << ", at 1 " << one.width();
  }
}

}  // namespace
