#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <ostream>

#include "support/PrintTwips.h"

// Failed checks print rectangles, sizes and margins as numbers, not as bytes.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
  *os << "QSize(" << s.width() << " x " << s.height() << ")";
}
inline void PrintTo(const QMargins& m, std::ostream* os) {
  *os << "QMargins(" << m.left() << ", " << m.top() << ", " << m.right() << ", " << m.bottom()
      << ")";
}
