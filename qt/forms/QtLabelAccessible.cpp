#include "qt/forms/QtLabelAccessible.h"

#include "qt/forms/QtLabel.h"

QtLabelAccessible::QtLabelAccessible(QtLabel* label)
    : QAccessibleWidget(label, QAccessible::StaticText) {}

QString QtLabelAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name) return static_cast<const QtLabel*>(widget())->DisplayText();
  return QAccessibleWidget::text(t);
}

QAccessibleInterface* QtLabelAccessible::Factory(const QString& className, QObject* object) {
  if (className != QLatin1String(QtLabel::staticMetaObject.className())) return nullptr;
  auto* label = qobject_cast<QtLabel*>(object);
  return label ? new QtLabelAccessible(label) : nullptr;
}

// Nobody listens unless a screen reader or another client has switched the bridge on; then each
// change of a total is one signal on the accessibility bus.
void QtLabelAccessible::CaptionChanged(QtLabel& label) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(&label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}
