#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <ostream>

#include "platform/Forms.h"

// Failed checks print rectangles, sizes and margins as numbers, not as bytes.
inline void PrintTo(const TwipsRect& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Width << " x " << r.Height << " twips}";
}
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
