#pragma once

#include <ostream>

#include "platform/Forms.h"

// Failed checks print rectangles in twips as numbers, not as bytes.
inline void PrintTo(const TwipsRect& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Width << " x " << r.Height << " twips}";
}
