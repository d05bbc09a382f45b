/*
 * Assembles one ControlLayout through chained calls. A static function fixes the kind and the
 * values that kind is given, the setters overwrite optional fields in the row held inside, and the
 * conversion operator hands out a copy when the expression is used as a ControlLayout. Nothing is
 * checked on the way: names, colours and intervals are stored as given.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Forms.h"

// One row of a layout table: the kind, name, container and what places it come first, then
// only what the row sets besides; everything else keeps ControlLayout's defaults.
//
//   ControlBuilder::Label("Label4", "Picture1", {1920, 1000, 495, 255}).Caption("Bytes")
class ControlBuilder {
 public:
  static ControlBuilder Label(std::string name, std::string container, TwipsRect rect) {
    return ControlBuilder(std::move(name), ControlKind::Label, std::move(container), rect);
  }
  static ControlBuilder PictureBox(std::string name, std::string container, TwipsRect rect) {
    return ControlBuilder(std::move(name), ControlKind::PictureBox, std::move(container), rect);
  }
  // A timer has no place on the form, so its rectangle stays all zeros. The interval is in
  // milliseconds.
  static ControlBuilder Timer(std::string name, std::string container, int32_t interval) {
    ControlBuilder timer(std::move(name), ControlKind::Timer, std::move(container), {});
    timer.layout_.Interval = interval;
    return timer;
  }
  static ControlBuilder ImageList(std::string name, std::string container,
                                  std::vector<std::string> images) {
    ControlBuilder list(std::move(name), ControlKind::ImageList, std::move(container), {});
    // The order is kept, and it decides the 1-based index by which ImageList::Picture finds an
    // image.
    list.layout_.Images = std::move(images);
    return list;
  }

  // The setters return a reference to this builder. In a one-expression chain that builder is a
  // temporary, so convert the result to a ControlLayout within the expression rather than keeping
  // the reference.
  ControlBuilder& Caption(std::string text) {
    layout_.Caption = std::move(text);
    return *this;
  }
  ControlBuilder& ForeColor(uint32_t color) {
    layout_.ForeColor = color;
    return *this;
  }
  ControlBuilder& BackColor(uint32_t color) {
    layout_.BackColor = color;
    return *this;
  }
  ControlBuilder& Font(FontSpec font) {
    layout_.Font = std::move(font);
    return *this;
  }
  ControlBuilder& Align(Alignment align) {
    layout_.Align = align;
    return *this;
  }
  ControlBuilder& BorderStyle(int32_t style) {
    layout_.BorderStyle = style;
    return *this;
  }
  ControlBuilder& Enabled(bool on) {
    layout_.Enabled = on;
    return *this;
  }

  // Implicit, so that a finished chain can stand directly in a FormLayout's Controls list.
  operator ControlLayout() const { return layout_; }

 private:
  ControlBuilder(std::string name, ControlKind kind, std::string container, TwipsRect rect) {
    layout_.Name = std::move(name);
    layout_.Kind = kind;
    layout_.Container = std::move(container);
    layout_.Rect = rect;
  }

  ControlLayout layout_;
};
