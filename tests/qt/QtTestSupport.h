#pragma once

#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "qt/QtFormsRuntime.h"
#include "support/PrintGeometry.h"
#include "support/PrintQString.h"

// Tests of the Qt run time run on the offscreen platform, without a session bus, with one
// application object per process; each test makes its own run time over it.

struct RecordedEvent {
  std::string source;
  FormEvent event;
  MouseArgs args;
};

class RecordingSink : public FormEventSink {
 public:
  void OnEvent(const std::string& source, FormEvent event, const MouseArgs& args) override;
  // The events of one source, in order.
  std::vector<FormEvent> Of(const std::string& source) const;
  std::vector<std::string> Sources() const;
  int Count(FormEvent event) const;

  std::vector<RecordedEvent> events;
  std::function<void(const RecordedEvent&)> react;  // runs after recording
};

// A run time over the process's application object.
std::unique_ptr<QtFormsRuntime> MakeRuntime();

ControlLayout LabelAt(std::string name, std::string container, TwipsRect rect,
                      std::string caption = {}, Alignment align = Alignment::Left);
ControlLayout PictureAt(std::string name, TwipsRect rect, int32_t borderStyle,
                        std::optional<uint32_t> backColor = std::nullopt);
ControlLayout TimerOf(std::string name, int32_t interval, bool enabled = true);

// "Main" at (1500, 750), client 3000 x 1500 twips (200 x 100 pixels): Label1 on the window,
// Picture1 (single border, navy) holding Label2, Picture2 (no border).
FormLayout SmallLayout();

// The bounding box of the pixels of `image` inside `area` that differ from `background`.
QRect InkBox(const QImage& image, QRect area, QRgb background);
