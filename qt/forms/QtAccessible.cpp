#include "qt/forms/QtAccessible.h"

#include <QAccessibleWidget>

#include "qt/forms/QtFormWindow.h"
#include "qt/forms/QtLabel.h"

namespace {

class LabelInterface : public QAccessibleWidget {
 public:
  explicit LabelInterface(QtLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<const QtLabel*>(widget())->DisplayText();
    return QAccessibleWidget::text(t);
  }
};

template <class Widget>
bool Is(const QString& className) {
  return className == QLatin1String(Widget::staticMetaObject.className());
}

}  // namespace

QAccessibleInterface* QtAccessible::Factory(const QString& className, QObject* object) {
  if (Is<QtLabel>(className))
    if (auto* label = qobject_cast<QtLabel*>(object)) return new LabelInterface(label);
  // A plain widget would be a pane ("filler"); the form's window is the program's window.
  if (Is<QtFormWindow>(className))
    if (auto* window = qobject_cast<QtFormWindow*>(object))
      return new QAccessibleWidget(window, QAccessible::Window);
  return nullptr;
}

// Nobody listens unless a screen reader or another client has switched the bridge on; then each
// change of a total is one signal on the accessibility bus.
void QtAccessible::CaptionChanged(QtLabel& label) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(&label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}
