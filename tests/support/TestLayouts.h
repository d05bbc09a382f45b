#pragma once

#include "platform/ControlBuilder.h"
#include "platform/Forms.h"

// The forms that the run times' tests build, 15 twips to the pixel.

// "Main" at (1500, 750), outer 3000 x 1500 twips (200 x 100 pixels): Label1 on the window
// (pixels 10, 20, 100 x 17), Picture1 (single border, navy; pixels 2, 40, 100 x 40) holding
// Label2 (pixels -10, 2, 60 x 17 of its drawable area), Picture2 (no border; pixels 110, 40,
// 80 x 40).
inline FormLayout SmallLayout() {
  FormLayout layout;
  layout.Name = "Main";
  layout.Caption = "Wirewatch";
  layout.ClientRect = {1500, 750, 3000, 1500};
  layout.Controls = {
      ControlBuilder::Label("Label1", "Main", {150, 300, 1500, 255}).Caption("Bytes"),
      ControlBuilder::PictureBox("Picture1", "Main", {30, 600, 1500, 600})
          .BorderStyle(1)
          .BackColor(0x400000),
      ControlBuilder::Label("Label2", "Picture1", {-150, 30, 900, 255}).Caption("Sent"),
      ControlBuilder::PictureBox("Picture2", "Main", {1650, 600, 1200, 600}),
  };
  return layout;
}

// SmallLayout with Label3 on the window, coloured, right of Label1 (pixels 110, 20, 80 x 17);
// the timers Fast (40 ms) and Watch (100 ms), and Off (10 ms, disabled); and ImageList1 of the
// program's five icons.
inline FormLayout ContractLayout() {
  FormLayout layout = SmallLayout();
  layout.Controls.insert(
      layout.Controls.end(),
      {
          ControlBuilder::Label("Label3", "Main", {1650, 300, 1200, 255})
              .Caption("Bps")
              .ForeColor(0x80C0FF)
              .Align(Alignment::Right),
          ControlBuilder::Timer("Fast", "Main", 40),
          ControlBuilder::Timer("Watch", "Main", 100),
          ControlBuilder::Timer("Off", "Main", 10).Enabled(false),
          ControlBuilder::ImageList("ImageList1", "Main",
                                    {"1.png", "2.png", "3.png", "4.png", "5.png"}),
      });
  return layout;
}
