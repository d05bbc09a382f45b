#include "QtTestSupport.h"

#include "support/QtTestApplication.h"

// Before any Qt object.
static const bool kEnvironment = QtTestApplication::Prepare("offscreen");

void RecordingSink::OnEvent(const std::string& source, FormEvent event, const MouseArgs& args) {
  events.push_back({source, event, args});
  if (react) react(events.back());
}

std::vector<FormEvent> RecordingSink::Of(const std::string& source) const {
  std::vector<FormEvent> of;
  for (const auto& e : events)
    if (e.source == source) of.push_back(e.event);
  return of;
}

std::vector<std::string> RecordingSink::Sources() const {
  std::vector<std::string> sources;
  for (const auto& e : events)
    if (sources.empty() || sources.back() != e.source) sources.push_back(e.source);
  return sources;
}

int RecordingSink::Count(FormEvent event) const {
  int n = 0;
  for (const auto& e : events) n += e.event == event;
  return n;
}

std::unique_ptr<QtFormsRuntime> MakeRuntime() {
  QtTestApplication::Get();
  return std::make_unique<QtFormsRuntime>(QtTestApplication::Argc(), QtTestApplication::Argv());
}

ControlLayout LabelAt(std::string name, std::string container, TwipsRect rect, std::string caption,
                      Alignment align) {
  ControlLayout c;
  c.Name = std::move(name);
  c.Kind = ControlKind::Label;
  c.Container = std::move(container);
  c.Rect = rect;
  c.Caption = std::move(caption);
  c.Align = align;
  return c;
}

ControlLayout PictureAt(std::string name, TwipsRect rect, int32_t borderStyle,
                        std::optional<uint32_t> backColor) {
  ControlLayout c;
  c.Name = std::move(name);
  c.Kind = ControlKind::PictureBox;
  c.Container = "Main";
  c.Rect = rect;
  c.BorderStyle = borderStyle;
  c.BackColor = backColor;
  return c;
}

ControlLayout TimerOf(std::string name, int32_t interval, bool enabled) {
  ControlLayout c;
  c.Name = std::move(name);
  c.Kind = ControlKind::Timer;
  c.Container = "Main";
  c.Interval = interval;
  c.Enabled = enabled;
  return c;
}

FormLayout SmallLayout() {
  FormLayout layout;
  layout.Name = "Main";
  layout.Caption = "Wirewatch";
  layout.ClientRect = {1500, 750, 3000, 1500};
  layout.Controls.push_back(LabelAt("Label1", "Main", {150, 300, 1500, 255}, "Bytes"));
  layout.Controls.push_back(PictureAt("Picture1", {30, 600, 1500, 600}, 1, 0x400000));
  layout.Controls.push_back(LabelAt("Label2", "Picture1", {-150, 30, 900, 255}, "Sent"));
  layout.Controls.push_back(PictureAt("Picture2", {1650, 600, 1200, 600}, 0));
  return layout;
}

QRect InkBox(const QImage& image, QRect area, QRgb background) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
        box |= QRect(x, y, 1, 1);
  return box;
}

// Fontconfig keeps caches that it never frees; the leak checker is told so, and nothing else.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
