#pragma once

#include <exception>
#include <memory>
#include <string>

#include "forms/NamedList.h"
#include "platform/Forms.h"
#include "runtime/Text.h"

// What the form of every forms run time does the same way, whatever draws it.
//
// It builds the controls of its layout in creation order, each in its container: the form itself
// (the form's own name, or none) or a picture box built before it; any other container is
// SubscriptOutOfRange (9). It finds its controls by name in any case, each kind by its own
// look-up. Every event of the form and its controls passes through Deliver, which drops it once
// the form is unloaded or the program has ended, and keeps an exception of the sink from
// escaping into the event loop.
//
// `Container` is what the run time places a control in: the form's client area and each picture
// box's drawable area. The run time owns its labels and picture boxes; the form owns the timers
// and image lists.
template <class Container>
class FormBase : public Form {
 public:
  Control& Controls(const std::string& name) override { return *controls_.At(name); }
  std::shared_ptr<Surface> Picture(const std::string& name) override { return pictures_.At(name); }
  Timer& Timers(const std::string& name) override { return *timers_.At(name); }
  ImageList& Images(const std::string& name) override { return *images_.At(name); }
  // Raises QueryUnload, then Unload, once however often it is asked (a handler may ask again);
  // then the run time's Unloaded.
  void Unload() override;

  const std::string& Name() const { return name_; }
  bool Loaded() const { return loaded_; }
  // Raises Load once; Run calls it before entering the event loop.
  void Load();
  // False when the event was dropped; an event that the sink abandoned was delivered.
  bool Deliver(const std::string& source, FormEvent event, const MouseArgs& args);
  void StopTimers();

 protected:
  // What the run time makes of a picture box: the control, its drawing, and where the controls
  // placed in it go.
  struct BuiltPicture {
    Control& control;
    std::shared_ptr<Surface> picture;
    Container& inside;
  };

  FormBase(const FormLayout& layout, FormEventSink& sink) : sink_(sink), name_(layout.Name) {}
  // Builds every control of the layout; `form` is where the form's own controls go.
  void Build(const FormLayout& layout, Container& form);

  virtual Control& BuildLabel(const ControlLayout& layout, Container& container) = 0;
  virtual BuiltPicture BuildPictureBox(const ControlLayout& layout, Container& container) = 0;
  virtual std::unique_ptr<Timer> BuildTimer(const ControlLayout& layout) = 0;
  virtual std::unique_ptr<ImageList> BuildImageList(const ControlLayout& layout) = 0;
  // Whether the run time has ended the program.
  virtual bool ProgramEnded() const = 0;
  // What the run time does once the form has raised Unload.
  virtual void Unloaded() {}
  // Told of every exception of the sink that abandoned its event.
  virtual void Abandoned(const std::exception_ptr&) {}

 private:
  void BuildControl(const ControlLayout& control);
  Container& ContainerOf(const ControlLayout& control);

  FormEventSink& sink_;
  std::string name_;
  bool loaded_ = true;
  bool loadRaised_ = false;
  bool unloading_ = false;
  Container* form_ = nullptr;
  NamedList<Container*> containers_;  // of the picture boxes
  NamedList<Control*> controls_;      // labels and picture boxes
  NamedList<std::shared_ptr<Surface>> pictures_;
  NamedList<std::unique_ptr<Timer>> timers_;
  NamedList<std::unique_ptr<ImageList>> images_;
};

template <class Container>
void FormBase<Container>::Build(const FormLayout& layout, Container& form) {
  form_ = &form;
  for (const ControlLayout& control : layout.Controls) BuildControl(control);
}

template <class Container>
void FormBase<Container>::BuildControl(const ControlLayout& control) {
  switch (control.Kind) {
    case ControlKind::Label:
      controls_.Add(control.Name, &BuildLabel(control, ContainerOf(control)));
      break;
    case ControlKind::PictureBox: {
      BuiltPicture built = BuildPictureBox(control, ContainerOf(control));
      controls_.Add(control.Name, &built.control);
      pictures_.Add(control.Name, std::move(built.picture));
      containers_.Add(control.Name, &built.inside);
      break;
    }
    case ControlKind::Timer:
      timers_.Add(control.Name, BuildTimer(control));
      break;
    case ControlKind::ImageList:
      images_.Add(control.Name, BuildImageList(control));
      break;
  }
}

template <class Container>
Container& FormBase<Container>::ContainerOf(const ControlLayout& control) {
  if (control.Container.empty() || EqualsIgnoreCase(control.Container, name_)) return *form_;
  return *containers_.At(control.Container);
}

template <class Container>
void FormBase<Container>::Load() {
  if (loadRaised_) return;
  loadRaised_ = true;
  Deliver(name_, FormEvent::Load, {});
}

template <class Container>
void FormBase<Container>::Unload() {
  if (!loaded_ || unloading_) return;
  unloading_ = true;
  Deliver(name_, FormEvent::QueryUnload, {});
  Deliver(name_, FormEvent::Unload, {});
  loaded_ = false;
  Unloaded();
}

template <class Container>
bool FormBase<Container>::Deliver(const std::string& source, FormEvent event,
                                  const MouseArgs& args) {
  if (!loaded_ || ProgramEnded()) return false;
  try {
    sink_.OnEvent(source, event, args);
  } catch (...) {
    // The event is abandoned; the program goes on.
    Abandoned(std::current_exception());
  }
  return true;
}

template <class Container>
void FormBase<Container>::StopTimers() {
  for (auto& [name, timer] : timers_) timer->Enabled(false);
}
