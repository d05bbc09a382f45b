#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/Forms.h"

class QWidget;

// Turns the mouse events of the watched widgets into form events of their sources. Each event
// goes to the widget under the pointer (or holding the mouse) only, never to its container:
// press gives MouseDown; release gives MouseUp, then Click when the press was in the same
// source and the pointer is still on it; the second press of a double click gives DblClick and
// its release MouseUp alone; moves give MouseMove with the buttons held.
class QtMouseRouter : public QObject {
 public:
  using Deliver = std::function<void(const std::string& source, FormEvent, const MouseArgs&)>;
  // Maps a position in the widget's pixels to the source's scale unit.
  using ToUnits = std::function<QPointF(QPointF pixels)>;

  explicit QtMouseRouter(Deliver deliver) : deliver_(std::move(deliver)) {}

  void Watch(QWidget& widget, std::string source, ToUnits toUnits);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Source {
    std::string name;
    ToUnits toUnits;
  };

  QPointer<QObject> pressed_;
  bool pressWasDouble_ = false;
  std::unordered_map<const QObject*, Source> sources_;
  Deliver deliver_;
};
