/*
 * Builds labels inside a navy picture box, renders them and checks the pixels, the displayed text,
 * the fonts and what a screen reader is told. Most tests go through Render, which builds and shows
 * a new form, and then look the labels up by name in it. Text is located by where the picture
 * differs from the navy ground, and sizes are compared with each other or with the box instead of
 * with fixed glyph measures. The box-fitting test needs no form and measures its captions with
 * font metrics alone.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include "qt/forms/FontCatalog.h"
#include "qt/forms/QtColors.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtLabel.h"
#include "qt/forms/QtPictureBox.h"
#include "support/QtTestSupport.h"

namespace {

constexpr uint32_t kPanel = 0x400000;   // navy, 0x00BBGGRR
constexpr uint32_t kOrange = 0x80C0FF;  // 255, 192, 128
constexpr QRgb kOrangeRgb = qRgb(255, 192, 128);

class QtLabelTest : public ::testing::Test {
 protected:
  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();
  RecordingSink sink;
  // Declared after the run time and the sink it was created with, so it is destroyed before them.
  std::unique_ptr<Form> form;

  // Builds Main with Picture1 (navy, 2415 x 1275) holding the given labels; returns the
  // panel's picture as drawn.
  QImage Render(std::vector<ControlLayout> labels) {
    FormLayout layout = SmallLayout();
    layout.ClientRect = {0, 0, 3255, 2265};
    layout.Controls = {ControlBuilder::PictureBox("Picture1", "Main", {20, 960, 2415, 1275})
                           .BorderStyle(1)
                           .BackColor(kPanel)};
    // The vector is this function's own copy, so moving out of it leaves the caller's intact; the
    // figures test loops over its layouts again after rendering them.
    for (auto& l : labels) layout.Controls.push_back(std::move(l));
    // Replaces the form of an earlier Render, which ends the life of the labels and the panel
    // found in it.
    form = runtime->CreateForm(layout, sink);
    form->Show();
    return Panel().grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Needs a form, so Render must have run first; the same holds for Label and Box.
  QtPictureBox& Panel() {
    return *static_cast<QtForm&>(*form).Window().findChild<QtPictureBox*>("Picture1");
  }
  QtLabel& Label(const char* name) {
    return *static_cast<QtForm&>(*form).Window().findChild<QtLabel*>(name);
  }
  // The label's box within the panel's picture.
  QRect Box(const char* name) {
    return QRect(Label(name).mapTo(&Panel(), QPoint(0, 0)), Label(name).size());
  }
};

// The container is fixed to Picture1, the box that Render builds, so these layouts work only
// together with it.
ControlLayout Small(const char* name, TwipsRect rect, const char* caption, Alignment align,
                    uint32_t color = kOrange) {
  return ControlBuilder::Label(name, "Picture1", rect)
      .Caption(caption)
      .Align(align)
      .ForeColor(color)
      .Font({"Small Fonts", 6.75f});
}

TEST_F(QtLabelTest, TransparentTextInItsColourAlignedInItsBox) {
  QImage panel = Render({Small("Left", {0, 0, 2355, 255}, "Bytes", Alignment::Left),
                         Small("Right", {0, 300, 2355, 255}, "Bytes", Alignment::Right),
                         Small("Centre", {0, 600, 2355, 255}, "Bytes", Alignment::Center)});
  // The same navy as kPanel with the bytes the other way round: 0x400000 has its blue in the high
  // byte, qRgb takes blue last.
  const QRgb navy = qRgb(0, 0, 0x40);
  for (const char* name : {"Left", "Right", "Centre"}) {
    const QRect box = Box(name);
    const QRect ink = InkBox(panel, box, navy);
    ASSERT_FALSE(ink.isEmpty()) << name << ": nothing drawn";
    EXPECT_TRUE(box.contains(ink)) << name;
    EXPECT_LE(ink.top() - box.top(), 4) << name << ": text starts at the top edge";
    // QRect::right() is the last column inside the rectangle, so both gaps are 0 when the text
    // touches the edge.
    const int left = ink.left() - box.left(), right = box.right() - ink.right();
    // Made a std::string so that the text is compared and not the two pointers.
    if (name == std::string("Left")) {
      EXPECT_LE(left, 1) << name;
    } else if (name == std::string("Right")) {
      EXPECT_LE(right, 1) << name;
    } else {
      // Centring cannot split an odd remainder evenly: 21 spare pixels become 10 and 11. Space
      // beside the glyphs can add to the difference.
      EXPECT_NEAR(left, right, 2) << name;
    }
    // Transparent: the corners of the box show the panel.
    EXPECT_EQ(panel.pixel(box.bottomRight() - QPoint(0, 0)) & 0xFFFFFF, navy & 0xFFFFFF) << name;
  }
  // One pixel of the pure colour is enough, since smoothed glyph edges may blend with the navy.
  bool orange = false;
  for (int y = 0; y < panel.height(); ++y)
    for (int x = 0; x < panel.width(); ++x) orange |= panel.pixel(x, y) == kOrangeRgb;
  EXPECT_TRUE(orange) << "text in the fore colour 255, 192, 128";
}

TEST_F(QtLabelTest, LineFeedsBreakAndLongCaptionsWrapAtWords) {
  QImage panel =
      Render({Small("One", {0, 0, 1500, 600}, "Bytes", Alignment::Left),
              Small("Two", {0, 600, 1500, 600}, "Bytes\r\nBytes", Alignment::Left),
              Small("Wrapped", {1500, 0, 600, 1200}, "Bytes Bytes Bytes", Alignment::Left)});
  const QRgb navy = qRgb(0, 0, 0x40);
  // The height of a single line serves as the unit for the other labels, so the test holds for
  // whatever font stands in for Small Fonts.
  const int oneLine = InkBox(panel, Box("One"), navy).height();
  EXPECT_GT(InkBox(panel, Box("Two"), navy).height(), oneLine + 3);
  EXPECT_EQ(Label("Two").DisplayText(), "Bytes\nBytes");
  const QRect wrapped = InkBox(panel, Box("Wrapped"), navy);
  // The box is 600 twips wide, 40 pixels at 96 dpi, too narrow for two of the words side by side.
  EXPECT_GT(wrapped.height(), 2 * oneLine) << "three words, one a line";
  EXPECT_TRUE(Box("Wrapped").contains(wrapped));
}

// Every kind of line break in a caption becomes one line feed; a caption set again after
// another keeps nothing of the first.
TEST_F(QtLabelTest, CaptionLineBreaks) {
  Render({Small("Label", {0, 0, 1500, 600}, "", Alignment::Left)});
  // A carriage return directly followed by a line feed is one break; in other orders each
  // character counts. So "a\r\r\nb" has two breaks, a lone return and a pair, and "a\n\rb\r" has
  // three, the last one kept at the end.
  const std::pair<const char*, const char*> cases[] = {
      {"Bytes", "Bytes"},     {"a\r\nb", "a\nb"},   {"a\rb", "a\nb"},         {"a\nb", "a\nb"},
      {"a\r\r\nb", "a\n\nb"}, {"\r\n\r\n", "\n\n"}, {"a\n\rb\r", "a\n\nb\n"}, {"", ""},
  };
  for (const auto& [caption, shown] : cases) {
    form->Controls("Label").Caption(caption);
    EXPECT_EQ(Label("Label").DisplayText(), shown) << caption;
    // Only the displayed text is converted; the caption reads back with the line breaks it was
    // given.
    EXPECT_EQ(form->Controls("Label").Caption(), caption);
  }
}

TEST_F(QtLabelTest, ColoursFontsAndCaption) {
  ControlLayout plain = ControlBuilder::Label("Plain", "Picture1", {0, 0, 2355, 495});
  ControlLayout tahoma = ControlBuilder::Label("Tahoma", "Picture1", {0, 600, 2355, 375})
                             .Caption("Click here to HIDE")
                             .Font({"Tahoma", 8.25f});
  Render({plain, tahoma, Small("Small", {0, 1000, 495, 255}, "Bytes", Alignment::Left)});
  Control& control = form->Controls("Plain");
  EXPECT_EQ(control.ForeColor(),
            QtColors::FromQColor(Label("Plain").palette().color(QPalette::ButtonText)))
      << "no colour in the layout: the button-text colour";
  control.ForeColor(0xFF0000);
  EXPECT_EQ(control.ForeColor(), 0xFF0000u);
  control.Caption("Ethernet - 1000 Mbps");
  EXPECT_EQ(control.Caption(), "Ethernet - 1000 Mbps");

  // The expected families come from a catalog too, so the test does not depend on which installed
  // fonts replace the Windows ones.
  FontCatalog fonts;
  EXPECT_EQ(Label("Small").font().family(), fonts.Family("Small Fonts"));
  EXPECT_DOUBLE_EQ(Label("Small").font().pointSizeF(), 6.75);
  EXPECT_EQ(Label("Tahoma").font().family(), fonts.Family("Tahoma"));
  // Plain names no font in its layout and so falls back to the catalog's default.
  EXPECT_EQ(Label("Plain").font().family(), fonts.DefaultFont().family());
  EXPECT_EQ(Label("Plain").font().weight(), QFont::Normal);
}

// The captions of the monitor's panel, at their widest, fit their boxes in the fonts used.
TEST_F(QtLabelTest, CaptionsFitTheirBoxes) {
  // Widths and heights are in twips, 1440 to the inch.
  struct Case {
    const char* caption;
    int32_t width, height;
    FontSpec font;
  };
  const FontSpec small{"Small Fonts", 6.75f}, tahoma{"Tahoma", 8.25f}, standard{};
  const Case cases[] = {
      {"Bytes", 495, 255, small},
      {"Received", 975, 255, small},
      {"Sent", 975, 255, small},
      {"Bps", 375, 255, small},
      {"-2,147,483,648", 1335, 255, small},
      {"2147483647", 1335, 255, small},
      // Totals and differences of today's links: a terabyte stays whole.
      {"1,000,000,000,000", 1335, 255, small},
      {"1000000000000", 1335, 255, small},
      {"Click here to HIDE", 2415, 375, tahoma},
      {"Local Area Connection - 100 Mbps", 2355, 495, standard},
      {"Local Area Connection\n (100000 Mbps)", 2355, 495, standard},
  };
  FontCatalog fonts;
  for (int dpi : {96, 120, 144}) {
    // Boxes and fonts both scale with the screen's dots per inch.
    QImage device(1, 1, QImage::Format_ARGB32);
    // QImage takes dots per metre and an inch is 0.0254 m, so 96 dpi becomes 3780. The single
    // pixel is never drawn on; the image only carries the resolution to the font metrics.
    device.setDotsPerMeterX(qRound(dpi / 0.0254));
    device.setDotsPerMeterY(qRound(dpi / 0.0254));
    for (const Case& c : cases) {
      const QFont font = fonts.Font(c.font);
      // Whole-number division rounds the box down, never up: 495 x 255 twips is 33 x 17 pixels at
      // 96 dpi, and 49 x 25 at 144, where the exact values are 49.5 and 25.5.
      const QRect box(0, 0, c.width * dpi / 1440, c.height * dpi / 1440);
      // Wrapping keeps to the width of the box but not to its height, so the result sticks out
      // when there are too many lines or a single word is too wide.
      const QRect needed = QFontMetrics(font, &device)
                               .boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                             QString::fromLatin1(c.caption));
      EXPECT_TRUE(box.contains(needed))
          << c.caption << " in " << font.family().toStdString() << " at " << dpi << " dpi: needs "
          << needed.width() << "x" << needed.height() << ", has " << box.width() << "x"
          << box.height();
    }
  }
}

}  // namespace

namespace {

// Figures are drawn without the text layout; they must land on the pixels the layout gives.
TEST_F(QtLabelTest, FiguresDrawAsTheTextLayoutDrawsThem) {
  const FontSpec fonts[] = {{"Small Fonts", 6.75f}, {"Tahoma", 8.25f}, {}};
  // With three fonts and three alignments these eight captions make 72 labels. They vary sign,
  // separators, a decimal point, repeated narrow digits and a last group of only two digits.
  const char* captions[] = {"0",     "5",          "1,234",        "-1000", "2,147,483,647",
                            "4.096", "1111111111", "99,999,999,99"};
  std::vector<ControlLayout> labels;
  int n = 0;
  for (const FontSpec& font : fonts)
    for (const char* caption : captions)
      for (Alignment align : {Alignment::Left, Alignment::Right, Alignment::Center}) {
        // The labels may all lie on the same spot because each one's own image is compared, not
        // the panel. They are looked up by name, hence the numbering from L0 to L71.
        ControlLayout c = Small("", {0, 0, 1335, 255}, caption, align);
        c.Name = "L" + std::to_string(n++);
        c.Font = font;
        labels.push_back(c);
      }
  Render(labels);
  for (const ControlLayout& c : labels) {
    QtLabel& label = Label(c.Name.c_str());
    const QImage& drawn = label.Drawn();
    // Takes size, format and resolution from the label's image. The resolution matters because a
    // font size in points becomes pixels through it.
    QImage expected(drawn.size(), drawn.format());
    expected.setDotsPerMeterX(drawn.dotsPerMeterX());
    expected.setDotsPerMeterY(drawn.dotsPerMeterY());
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn on it.
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    painter.setPen(QtColors::ToQColor(kOrange));
    painter.setFont(label.font());
    painter.drawText(label.rect(), label.TextFlags(), label.DisplayText());
    painter.end();
    // The images must match pixel for pixel, smoothed edges included; a digit shifted by a single
    // pixel fails.
    EXPECT_TRUE(drawn == expected) << '"' << c.Caption << "\" in \"" << c.Font.Name << "\" "
                                   << c.Font.Size << " aligned " << static_cast<int>(c.Align);
  }
}

}  // namespace

namespace {

// A screen reader finds each label as static text named by its caption, line breaks as line
// feeds, following the caption; the window by its caption.
TEST_F(QtLabelTest, AssistiveTechnologyReadsTheCaptions) {
  Render(
      {Small("lblRecv", {560, 1000, 1335, 255}, "1,234", Alignment::Right),
       Small("lblType", {0, 0, 2355, 495}, "Local Area Network\r\n(100 Mbps)", Alignment::Center)});
  // Fetched once and asked again after the caption changes, so the name has to follow the label
  // and not be a copy made at the first query.
  QAccessibleInterface* recv = QAccessible::queryAccessibleInterface(&Label("lblRecv"));
  ASSERT_NE(recv, nullptr);
  EXPECT_EQ(recv->role(), QAccessible::StaticText);
  EXPECT_EQ(recv->text(QAccessible::Name), "1,234");
  Label("lblRecv").Caption("5,678,901");
  EXPECT_EQ(recv->text(QAccessible::Name), "5,678,901");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&Label("lblType"))->text(QAccessible::Name),
            "Local Area Network\n(100 Mbps)");
  QAccessibleInterface* window =
      QAccessible::queryAccessibleInterface(&static_cast<QtForm&>(*form).Window());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  // Render changes only the client rectangle and the controls of this layout, so the window still
  // has its caption.
  EXPECT_EQ(window->text(QAccessible::Name), QString::fromStdString(SmallLayout().Caption));
}

}  // namespace
