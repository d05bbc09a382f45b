#include "monitor/MainLayout.h"

#include <cstdint>
#include <string>

namespace {

constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) {
  return red | green << 8 | blue << 16;
}

constexpr uint32_t kSentColor = Rgb(0, 255, 255);
constexpr uint32_t kReceivedColor = Rgb(255, 192, 128);
constexpr uint32_t kTypeColor = Rgb(255, 255, 128);
constexpr uint32_t kPanelColor = Rgb(0, 0, 64);

const FontSpec kSmallFonts{"Small Fonts", 6.75f};

ControlLayout LabelOf(std::string name, TwipsRect rect, std::string caption, uint32_t color,
                      Alignment align, FontSpec font = kSmallFonts) {
  ControlLayout c;
  c.Name = std::move(name);
  c.Kind = ControlKind::Label;
  c.Container = "Picture1";
  c.Rect = rect;
  c.Caption = std::move(caption);
  c.ForeColor = color;
  c.Font = std::move(font);
  c.Align = align;
  return c;
}

ControlLayout PictureBoxOf(std::string name, TwipsRect rect, int32_t borderStyle) {
  ControlLayout c;
  c.Name = std::move(name);
  c.Kind = ControlKind::PictureBox;
  c.Container = "Main";
  c.Rect = rect;
  c.BorderStyle = borderStyle;
  return c;
}

ControlLayout TimerOf(std::string name, int32_t interval) {
  ControlLayout c;
  c.Name = std::move(name);
  c.Kind = ControlKind::Timer;
  c.Container = "Main";
  c.Interval = interval;
  c.Enabled = true;
  return c;
}

ControlLayout ImageList1() {
  ControlLayout c;
  c.Name = "ImageList1";
  c.Kind = ControlKind::ImageList;
  c.Container = "Main";
  c.Images = {"1.png", "2.png", "3.png", "4.png", "5.png"};
  return c;
}

ControlLayout Picture1() {
  ControlLayout c = PictureBoxOf("Picture1", {20, 960, 2415, 1275}, 1);
  c.BackColor = kPanelColor;
  return c;
}

// Lies below the client area, so it is not normally seen; its colour starts as the system's
// button-text colour.
ControlLayout Label5() {
  ControlLayout c = LabelOf("Label5", {120, 2400, 2415, 375}, "Click here to HIDE", 0,
                            Alignment::Center, FontSpec{"Tahoma", 8.25f});
  c.Container = "Main";
  c.ForeColor = std::nullopt;
  return c;
}

}  // namespace

FormLayout MainLayout() {
  using enum Alignment;
  FormLayout form;
  form.Name = "Main";
  form.Caption = "Wirewatch";
  form.ClientRect = {10365, 4425, 3255, 2265};
  form.Controls = {
      PictureBoxOf("Picture2", {20, 120, 2400, 760}, 0),
      TimerOf("tmrGraph", 600),
      TimerOf("Timer1", 500),
      ImageList1(),
      Picture1(),
      LabelOf("Label4", {1920, 1000, 495, 255}, "Bytes", kReceivedColor, Left),
      LabelOf("Label6", {1920, 640, 495, 255}, "Bytes", kSentColor, Left),
      LabelOf("lblRecv", {560, 1000, 1335, 255}, "", kReceivedColor, Right),
      LabelOf("lblSent", {560, 640, 1335, 255}, "", kSentColor, Right),
      LabelOf("lblType", {0, 0, 2355, 495}, "", kTypeColor, Center, FontSpec{}),
      LabelOf("Label7", {-120, 480, 975, 255}, "Sent", kSentColor, Right),
      LabelOf("lblBPSs", {560, 480, 1335, 255}, "", kSentColor, Right),
      LabelOf("Label9", {-120, 840, 975, 255}, "Received", kReceivedColor, Right),
      LabelOf("lblBPSr", {560, 840, 1335, 255}, "", kReceivedColor, Right),
      LabelOf("Label8", {1800, 480, 375, 255}, "Bps", kSentColor, Right),
      LabelOf("Label10", {1800, 840, 375, 255}, "Bps", kReceivedColor, Right),
      Label5(),
  };
  return form;
}
