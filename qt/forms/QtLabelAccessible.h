#pragma once

#include <QAccessibleWidget>

class QtLabel;

// What assistive technology (AT-SPI, for a screen reader) learns of a label: static text whose
// name is the caption as drawn, renamed as the caption changes.
class QtLabelAccessible : public QAccessibleWidget {
 public:
  explicit QtLabelAccessible(QtLabel* label);

  QString text(QAccessible::Text t) const override;

  // For QAccessible::installFactory: an interface for every label of the run time.
  static QAccessibleInterface* Factory(const QString& className, QObject* object);
  // Tells the listeners, where there are any, that the label's caption is another.
  static void CaptionChanged(QtLabel& label);
};
