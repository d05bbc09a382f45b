#pragma once

class QAccessibleInterface;
class QObject;
class QString;
class QtLabel;

// What assistive technology (AT-SPI, for a screen reader) learns of a form: its window is a
// window named by its caption, and each label static text named by its caption as drawn,
// renamed as the caption changes.
class QtAccessible {
 public:
  // For QAccessible::installFactory.
  static QAccessibleInterface* Factory(const QString& className, QObject* object);
  // Tells the listeners, where there are any, that the label's caption is another.
  static void CaptionChanged(QtLabel& label);
};
