#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "monitor/MainLayout.h"
#include "qt/QtForm.h"
#include "qt/QtFormWindow.h"
#include "qt/QtFormsRuntime.h"
#include "qt/QtLabel.h"
#include "support/QtTestApplication.h"

namespace {

class NoEvents : public FormEventSink {
 public:
  void OnEvent(const std::string&, FormEvent, const MouseArgs&) override {}
};

// The monitor's window on the real X server, with its widest texts, grabbed from the screen.
// Every caption shows inside its label's box. With WIREWATCH_SCREENSHOT set, the picture is
// saved there to be looked at.
TEST(X11LabelsTest, MonitorCaptionsShowInsideTheirBoxes) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  QtTestApplication::Get();
  QtFormsRuntime runtime(QtTestApplication::Argc(), QtTestApplication::Argv());
  NoEvents sink;
  auto form = runtime.CreateForm(MainLayout(), sink);
  const std::pair<const char*, const char*> texts[] = {
      {"lblRecv", "-2,147,483,648"},
      {"lblSent", "2,147,483,647"},
      {"lblBPSs", "-2147483648"},
      {"lblBPSr", "2147483647"},
      {"lblType", "Local Area Connection - 100 Mbps"}};
  for (auto [name, text] : texts) form->Controls(name).Caption(text);
  form->Move(150, 150, 3300, 3000);  // tall enough to show Label5 as well
  form->Show();
  QtFormWindow& window = static_cast<QtForm&>(*form).Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.windowHandle()));
  QTest::qWait(300);

  QTemporaryDir dir;
  const char* keep = std::getenv("WIREWATCH_SCREENSHOT");
  const QString file = keep && *keep ? QString::fromLocal8Bit(keep) : dir.filePath("window.png");
  QProcess grab;
  grab.start("import", {"-window", QString::number(window.winId()), file});
  ASSERT_TRUE(grab.waitForFinished(20000));
  QImage shot(file);
  ASSERT_FALSE(shot.isNull()) << "import made no picture";
  shot = shot.convertToFormat(QImage::Format_RGB32);

  for (QtLabel* label : window.findChildren<QtLabel*>()) {
    if (label->DisplayText().isEmpty()) continue;
    const QRect box(label->mapTo(&window, QPoint(0, 0)), label->size());
    // Pixels of the label's own colour, or near it where the font is smoothed.
    const QColor fore(qRgb(static_cast<int>(label->ForeColor() & 0xFF),
                           static_cast<int>(label->ForeColor() >> 8 & 0xFF),
                           static_cast<int>(label->ForeColor() >> 16 & 0xFF)));
    int inside = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        if (!shot.valid(x, y)) continue;
        const QColor p(shot.pixel(x, y));
        inside += std::abs(p.red() - fore.red()) + std::abs(p.green() - fore.green()) +
                      std::abs(p.blue() - fore.blue()) <
                  60;
      }
    EXPECT_GT(inside, 3) << label->objectName().toStdString() << " shows no text";
  }
}

}  // namespace
