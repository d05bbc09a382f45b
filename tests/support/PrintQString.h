#pragma once

#include <QString>
#include <ostream>

// Failed checks print a QString as its text, not as a list of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
