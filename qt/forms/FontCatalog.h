#pragma once

#include <QFont>
#include <QString>

#include "platform/Forms.h"

// The fonts that the layouts name. "Small Fonts" and "Tahoma" are Windows fonts: Debian's
// fonts-wine ships free metric-compatible files for both outside fontconfig's path, which are
// loaded as application fonts when present; without them both fall back to DejaVu Sans, or the
// default sans font. The window's default font is the classic dialog font, "MS Sans Serif"
// 8 pt, drawn with Tahoma, the face Windows itself substitutes for it.
class FontCatalog {
 public:
  explicit FontCatalog(const QString& wineFontDir = QStringLiteral("/usr/share/wine/fonts"));

  QFont Font(const FontSpec& wanted) const;
  QFont DefaultFont() const;
  // The family that a layout's font name is drawn with.
  QString Family(const QString& name) const;

 private:
  QString smallFonts_;
  QString tahoma_;
  QString fallback_;
};
