/*
 * An event filter that turns Qt mouse events into form events. Watch enters a widget under its
 * source name, and eventFilter finds the entry again, converts the position with the mapping kept
 * there and hands the event to deliver_. pressed_ and pressWasDouble_ carry state from a press to
 * its release, where they decide whether a Click follows the MouseUp.
 */
#include "qt/forms/QtMouseRouter.h"

#include <QMouseEvent>
#include <QWidget>

namespace {

int16_t ButtonCode(Qt::MouseButtons buttons) {
  int16_t code = 0;
  if (buttons & Qt::LeftButton) code |= 1;
  if (buttons & Qt::RightButton) code |= 2;
  if (buttons & Qt::MiddleButton) code |= 4;
  return code;
}

int16_t ShiftCode(Qt::KeyboardModifiers modifiers) {
  int16_t code = 0;
  if (modifiers & Qt::ShiftModifier) code |= 1;
  if (modifiers & Qt::ControlModifier) code |= 2;
  if (modifiers & Qt::AltModifier) code |= 4;
  return code;
}

}  // namespace

void QtMouseRouter::Watch(QWidget& widget, std::string source, ToUnits toUnits) {
  // Without tracking, Qt reports moves only while a button is held.
  widget.setMouseTracking(true);
  widget.installEventFilter(this);
  sources_[&widget] = Source{std::move(source), std::move(toUnits)};
  // The entry goes with its widget, so a later object at the same address is not taken for the old
  // one.
  connect(&widget, &QObject::destroyed, this, [this](QObject* gone) { sources_.erase(gone); });
}

bool QtMouseRouter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
    return false;
  auto found = sources_.find(watched);
  if (found == sources_.end()) return false;
  // Copies: a handler may unload the form and so destroy the widget and its entry.
  const std::string source = found->second.name;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF at = found->second.toUnits(mouse->position());
  MouseArgs args{0, ShiftCode(mouse->modifiers()), static_cast<float>(at.x()),
                 static_cast<float>(at.y())};
  // A move has no button of its own, so it carries all those held: left and right together give 1
  // | 2 = 3. A press or release names just the button that changed.
  args.Button = ButtonCode(type == QEvent::MouseMove ? mouse->buttons() : mouse->button());

  switch (type) {
    case QEvent::MouseButtonPress:
      pressed_ = watched;
      pressWasDouble_ = false;
      deliver_(source, FormEvent::MouseDown, args);
      break;
    case QEvent::MouseButtonDblClick:
      pressed_ = watched;
      pressWasDouble_ = true;
      deliver_(source, FormEvent::DblClick, args);
      break;
    case QEvent::MouseButtonRelease: {
      const auto* widget = static_cast<QWidget*>(watched);
      // Decided before MouseUp is delivered, because its handler may destroy the widget; alive
      // then tells whether Click still has a target.
      const bool click = pressed_ == watched && !pressWasDouble_ &&
                         widget->rect().contains(mouse->position().toPoint());
      pressed_ = nullptr;
      QPointer<QObject> alive(watched);
      deliver_(source, FormEvent::MouseUp, args);
      if (click && alive) deliver_(source, FormEvent::Click, args);
      break;
    }
    default:
      deliver_(source, FormEvent::MouseMove, args);
  }
  return true;
}
