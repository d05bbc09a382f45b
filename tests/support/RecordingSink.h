#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"

struct RecordedEvent {
  std::string source;
  FormEvent event;
  MouseArgs args;
};

inline const char* EventName(FormEvent event) {
  switch (event) {
    case FormEvent::Load:
      return "Load";
    case FormEvent::QueryUnload:
      return "QueryUnload";
    case FormEvent::Unload:
      return "Unload";
    case FormEvent::Click:
      return "Click";
    case FormEvent::DblClick:
      return "DblClick";
    case FormEvent::MouseDown:
      return "MouseDown";
    case FormEvent::MouseUp:
      return "MouseUp";
    case FormEvent::MouseMove:
      return "MouseMove";
    case FormEvent::Timer:
      return "Timer";
  }
  return "?";
}

// Records every event of a form; `react` runs after each one is recorded, as the handler.
class RecordingSink : public FormEventSink {
 public:
  void OnEvent(const std::string& source, FormEvent event, const MouseArgs& args) override {
    // A copy: a handler that lets events run, a message box's say, records more meanwhile.
    const RecordedEvent recorded{source, event, args};
    events.push_back(recorded);
    if (react) react(recorded);
  }

  // The events of one source, in order.
  std::vector<FormEvent> Of(const std::string& source) const {
    std::vector<FormEvent> of;
    for (const RecordedEvent& e : events)
      if (e.source == source) of.push_back(e.event);
    return of;
  }
  int Count(FormEvent event) const {
    int n = 0;
    for (const RecordedEvent& e : events) n += e.event == event;
    return n;
  }
  int Count(const std::string& source, FormEvent event) const {
    int n = 0;
    for (const RecordedEvent& e : events) n += e.source == source && e.event == event;
    return n;
  }
  // "Label1:MouseDown Label1:MouseUp Label1:Click": every event in order but mouse moves and
  // timer ticks, which come whenever the pointer and the clock say.
  std::string Sequence() const {
    std::string text;
    for (const RecordedEvent& e : events) {
      if (e.event == FormEvent::MouseMove || e.event == FormEvent::Timer) continue;
      if (!text.empty()) text += ' ';
      text += e.source + ":" + EventName(e.event);
    }
    return text;
  }

  std::vector<RecordedEvent> events;
  std::function<void(const RecordedEvent&)> react;
};
