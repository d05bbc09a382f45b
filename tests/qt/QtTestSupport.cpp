#include "support/QtTestSupport.h"

#include "support/QtTestApplication.h"

// Before any Qt object.
static const bool kEnvironment = QtTestApplication::Prepare("offscreen");

std::unique_ptr<QtFormsRuntime> MakeRuntime() {
  QtTestApplication::Get();
  return std::make_unique<QtFormsRuntime>(QtTestApplication::Argc(), QtTestApplication::Argv());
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
