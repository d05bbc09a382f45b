/*
 * Describes the window as plain data: a form record and a list of controls, each naming its
 * container. Main and TrayIcon later look controls up by these name strings, so a rename here must
 * be matched there. PanelLabel supplies the container and font that the traffic figures share.
 */
#include "monitor/MainLayout.h"

#include <cstdint>
#include <string>

#include "platform/ControlBuilder.h"

namespace {

// Red goes in the lowest byte: Rgb(255, 192, 128) is 0x0080C0FF. Nothing is masked, so each
// argument must stay within 0 to 255.
constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) {
  return red | green << 8 | blue << 16;
}

constexpr uint32_t kSentColor = Rgb(0, 255, 255);
constexpr uint32_t kReceivedColor = Rgb(255, 192, 128);
constexpr uint32_t kTypeColor = Rgb(255, 255, 128);
constexpr uint32_t kPanelColor = Rgb(0, 0, 64);

const FontSpec kSmallFonts{"Small Fonts", 6.75f};

// The panel's figures and their names, all in Small Fonts.
ControlBuilder PanelLabel(std::string name, TwipsRect rect, std::string caption, uint32_t color,
                          Alignment align) {
  ControlBuilder label = ControlBuilder::Label(std::move(name), "Picture1", rect);
  label.Caption(std::move(caption)).ForeColor(color).Font(kSmallFonts).Align(align);
  return label;
}

}  // namespace

FormLayout MainLayout() {
  using enum Alignment;
  using Builder = ControlBuilder;
  FormLayout form;
  // Main::OnEvent compares event sources with this same string before running the window's own
  // handlers.
  form.Name = "Main";
  form.Caption = "Wirewatch";
  // Initial bounds only: at load Main::Place moves the window and sizes it from the picture boxes,
  // to 20 + 2400 + 100 = 2520 wide and 960 + 1275 + 400 = 2635 high.
  form.ClientRect = {10365, 4425, 3255, 2265};
  // TrayIcon picks ImageList1's pictures by number, 1 for idle up to 4 for both directions, so
  // their order matters.
  form.Controls = {
      Builder::PictureBox("Picture2", "Main", {20, 120, 2400, 760}),
      Builder::Timer("tmrGraph", "Main", 600),
      Builder::Timer("Timer1", "Main", 500),
      Builder::ImageList("ImageList1", "Main", {"1.png", "2.png", "3.png", "4.png", "5.png"}),
      Builder::PictureBox("Picture1", "Main", {20, 960, 2415, 1275})
          .BorderStyle(1)
          .BackColor(kPanelColor),
      PanelLabel("Label4", {1920, 1000, 495, 255}, "Bytes", kReceivedColor, Left),
      PanelLabel("Label6", {1920, 640, 495, 255}, "Bytes", kSentColor, Left),
      PanelLabel("lblRecv", {560, 1000, 1335, 255}, "", kReceivedColor, Right),
      PanelLabel("lblSent", {560, 640, 1335, 255}, "", kSentColor, Right),
      Builder::Label("lblType", "Picture1", {0, 0, 2355, 495}).ForeColor(kTypeColor).Align(Center),
      PanelLabel("Label7", {-120, 480, 975, 255}, "Sent", kSentColor, Right),
      PanelLabel("lblBPSs", {560, 480, 1335, 255}, "", kSentColor, Right),
      PanelLabel("Label9", {-120, 840, 975, 255}, "Received", kReceivedColor, Right),
      PanelLabel("lblBPSr", {560, 840, 1335, 255}, "", kReceivedColor, Right),
      PanelLabel("Label8", {1800, 480, 375, 255}, "Bps", kSentColor, Right),
      PanelLabel("Label10", {1800, 840, 375, 255}, "Bps", kReceivedColor, Right),
      // Below the client area, so not normally seen; without a colour of its own it shows the
      // system's button-text colour.
      Builder::Label("Label5", "Main", {120, 2400, 2415, 375})
          .Caption("Click here to HIDE")
          .Font({"Tahoma", 8.25f})
          .Align(Center),
  };
  return form;
}
