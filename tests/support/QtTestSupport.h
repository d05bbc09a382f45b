#pragma once

#include <QImage>
#include <QRect>
#include <memory>

#include "platform/ControlBuilder.h"
#include "platform/Forms.h"
#include "qt/forms/QtFormsRuntime.h"
#include "support/PrintGeometry.h"
#include "support/PrintQString.h"
#include "support/RecordingSink.h"
#include "support/TestLayouts.h"

// Tests of the Qt run time run on the offscreen platform, without a session bus, with one
// application object per process; each test makes its own run time over it.

// A run time over the process's application object.
std::unique_ptr<QtFormsRuntime> MakeRuntime();

// The bounding box of the pixels of `image` inside `area` that differ from `background`.
QRect InkBox(const QImage& image, QRect area, QRgb background);
