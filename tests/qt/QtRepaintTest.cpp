#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <map>

#include "platform/ControlBuilder.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtLabel.h"
#include "qt/forms/QtPictureBox.h"
#include "support/QtTestSupport.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr QRgb kWhiteRgb = qRgb(255, 255, 255);
constexpr QRgb kNavy = qRgb(0, 0, 0x40);

ControlLayout SmallFonts(const char* name, const char* container, const char* caption) {
  return ControlBuilder::Label(name, container, {150, 300, 1200, 255})
      .Caption(caption)
      .Align(Alignment::Right)
      .ForeColor(0x80C0FF)
      .Font({"Small Fonts", 6.75f});
}

// Where the pixels of a caption's image are not transparent, the image placed at `at`.
QRect AlphaBox(const QImage& image, QPoint at) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) box |= QRect(at.x() + x, at.y() + y, 1, 1);
  return box;
}

// The paint events of the widgets it watches: their regions, in the window's coordinates.
class PaintLog : public QObject {
 public:
  void Watch(QWidget& widget, const char* name) {
    names_[&widget] = name;
    widget.installEventFilter(this);
  }
  std::vector<QRegion> Of(const char* name) const {
    auto found = painted_.find(name);
    return found == painted_.end() ? std::vector<QRegion>{} : found->second;
  }
  void Clear() { painted_.clear(); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* widget = static_cast<QWidget*>(object);
    const QRegion region = static_cast<QPaintEvent*>(event)->region();
    painted_[names_.at(widget)].push_back(
        region.translated(widget->mapTo(widget->window(), QPoint(0, 0))));
    return false;
  }

 private:
  std::map<QWidget*, std::string> names_;
  std::map<std::string, std::vector<QRegion>> painted_;
};

// The small layout shown, its window, picture boxes, their drawable areas and Label2 (inside
// Picture1) watched; paints that are due are done before each check.
class QtRepaintTest : public ::testing::Test {
 protected:
  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();
  RecordingSink sink;
  std::unique_ptr<Form> form;
  PaintLog log;

  void SetUp() override {
    FormLayout layout = SmallLayout();
    layout.Controls.push_back(SmallFonts("Label3", "Picture1", "1,234"));
    form = runtime->CreateForm(layout, sink);
    form->Show();
    Settle();
    log.Watch(Window(), "window");
    for (const char* name : {"Picture1", "Picture2"}) {
      log.Watch(Box(name), name);
      log.Watch(Box(name).Client(), name == std::string("Picture1") ? "area1" : "area2");
    }
    log.Watch(Label("Label2"), "Label2");
    log.Watch(Label("Label3"), "Label3");
  }
  void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  QtFormWindow& Window() { return static_cast<QtForm&>(*form).Window(); }
  QtPictureBox& Box(const char* name) { return *Window().findChild<QtPictureBox*>(name); }
  QtLabel& Label(const char* name) { return *Window().findChild<QtLabel*>(name); }
  QRect InWindow(QWidget& widget) {
    return QRect(widget.mapTo(&Window(), QPoint(0, 0)), widget.size());
  }
  // The window's pixels as painted so far: grab() would paint them anew.
  QImage Shown(QWidget& widget) {
    const QRect at = InWindow(widget);
    return Window()
        .screen()
        ->grabWindow(Window().winId(), at.x(), at.y(), at.width(), at.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
};

// What a new caption paints stays inside its label's box and paints nothing beneath the
// picture box's drawable area: not the box, not the window. The old caption's pixels go.
TEST_F(QtRepaintTest, ACaptionRepaintsInsideItsBoxOnly) {
  struct Case {
    const char* caption;
    bool paints;
  };
  const Case cases[] = {
      {"1,234", false},
      {"-2,147,483,648", true},
      {"-2,147,483,648", false},
      {"5", true},
      {"Bytes", true},
      {"", true},
      {"", false},
      {"99", true},
  };
  QtLabel& label = Label("Label3");
  const QRect box = InWindow(label);
  const QRect inPanel(label.mapTo(&Box("Picture1"), QPoint(0, 0)), label.size());
  for (const Case& c : cases) {
    log.Clear();
    form->Controls("Label3").Caption(c.caption);
    Settle();
    EXPECT_EQ(log.Of("Label3").empty(), !c.paints) << c.caption;
    EXPECT_TRUE(log.Of("window").empty()) << c.caption;
    EXPECT_TRUE(log.Of("Picture1").empty()) << c.caption;
    EXPECT_TRUE(log.Of("Label2").empty()) << c.caption;
    for (const QRegion& region : log.Of("area1"))
      EXPECT_TRUE(QRegion(box).contains(region.boundingRect())) << c.caption;
    const QRect shown = InkBox(Shown(Box("Picture1")), inPanel, kNavy);
    EXPECT_EQ(shown, AlphaBox(label.Drawn(), inPanel.topLeft()))
        << c.caption << ": the old caption is gone, the new one is all there";
  }
}

// A caption drawn into the image of the one before it comes out as if drawn afresh.
TEST_F(QtRepaintTest, ACaptionDrawnAgainMatchesOneDrawnFirst) {
  const char* captions[] = {"-2,147,483,648", "5", "Bytes", "", "12,345", "Bytes\r\nSent"};
  FormLayout fresh = SmallLayout();
  fresh.Name = "Fresh";
  for (const char* caption : captions) {
    form->Controls("Label3").Caption(caption);
    fresh.Controls = {SmallFonts("Label3", "Fresh", caption)};
    std::unique_ptr<Form> other = runtime->CreateForm(fresh, sink);
    QtLabel& first = *static_cast<QtForm&>(*other).Window().findChild<QtLabel*>("Label3");
    EXPECT_TRUE(Label("Label3").Drawn() == first.Drawn()) << caption;
  }
}

// A drawing of many lines is painted once, by the drawable area alone; the next one too, and
// one made while the window is hidden shows when it is shown.
TEST_F(QtRepaintTest, ADrawingIsPaintedOnceByItsAreaAlone) {
  auto surface = form->Picture("Picture2");
  surface->ScaleMode(ScaleModes::vbPixels);
  auto draw = [&surface](float y) {
    surface->Cls();
    for (float x = 0; x < 80; x += 0.8f) surface->Line(x, y, x + 0.8f, y, kWhite);
  };
  QWidget& area = Box("Picture2").Client();
  for (float y : {10.f, 20.f}) {
    log.Clear();
    draw(y);
    Settle();
    EXPECT_EQ(log.Of("area2").size(), 1u) << y;
    EXPECT_TRUE(log.Of("Picture2").empty()) << y;
    EXPECT_TRUE(log.Of("window").empty()) << y;
    EXPECT_EQ(Shown(area).pixel(40, static_cast<int>(y)), kWhiteRgb) << y;
  }
  form->Hide();
  draw(30);
  form->Show();
  Settle();
  EXPECT_EQ(Shown(area).pixel(40, 30), kWhiteRgb);
  log.Clear();
  draw(5);
  Settle();
  EXPECT_EQ(log.Of("area2").size(), 1u) << "drawn after a show";
  EXPECT_EQ(Shown(area).pixel(40, 5), kWhiteRgb);
}

// A drawing made again on the same pixels paints nothing; one that moves a few of them paints
// only the box around those, and they show.
TEST_F(QtRepaintTest, ARedrawPaintsOnlyThePixelsItChanged) {
  auto surface = form->Picture("Picture2");
  surface->ScaleMode(ScaleModes::vbPixels);
  auto draw = [&surface](float top) {  // a flat line at 20 with a step up to `top` at x 50
    surface->Cls();
    surface->Line(0, 20, 50, 20, kWhite);
    surface->Line(50, 20, 50, top, kWhite);
  };
  QWidget& area = Box("Picture2").Client();
  draw(10);
  Settle();
  log.Clear();
  draw(10);
  Settle();
  EXPECT_TRUE(log.Of("area2").empty());
  draw(5);
  Settle();
  ASSERT_EQ(log.Of("area2").size(), 1u);
  EXPECT_EQ(log.Of("area2")[0].boundingRect(),
            QRect(area.mapTo(&Window(), QPoint(50, 5)), QSize(1, 5)));
  EXPECT_TRUE(log.Of("Picture2").empty());
  EXPECT_EQ(Shown(area).pixel(50, 5), kWhiteRgb);
}

}  // namespace
