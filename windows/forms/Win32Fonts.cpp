/*
 * Creates a font at the first request for a name and size and returns the same handle afterwards.
 * The object owns the handles: callers must not delete them or use them after it is destroyed.
 */
#include "windows/forms/Win32Fonts.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* kDefaultName = "MS Sans Serif";
constexpr float kDefaultSize = 8;
constexpr double kPointsPerInch = 72;

int LogicalDpiY() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // Falls back to 96 so that an unusable answer cannot give a height of zero.
  return dpi > 0 ? dpi : 96;
}

}  // namespace

Win32Fonts::~Win32Fonts() {
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

HFONT Win32Fonts::Font(const FontSpec& wanted) {
  // Defaults are filled in before the lookup, so an empty name shares its entry with the default
  // name.
  const std::string name = wanted.Name.empty() ? kDefaultName : wanted.Name;
  const float size = wanted.Size > 0 ? wanted.Size : kDefaultSize;
  auto found = fonts_.find({name, size});
  if (found != fonts_.end()) return found->second;
  // At 96 dots per inch, size 8 gives 8 * 96 / 72 = 10.67, so lfHeight becomes -11.
  LOGFONTA lf{};
  // A negative height asks for the character height, which is what a point size measures.
  lf.lfHeight = -static_cast<LONG>(std::lround(double{size} * LogicalDpiY() / kPointsPerInch));
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // Longer names are cut to 31 characters; the zeroed structure supplies the terminator.
  std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&lf);
  fonts_.emplace(std::make_pair(name, size), font);
  return font;
}
