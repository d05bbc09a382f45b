#pragma once

#include <QSystemTrayIcon>
#include <array>
#include <cstddef>

// A tray icon that hands its tooltip text to Qt only when the tooltip is about to show. The
// text changes with every refresh while traffic flows, and handing it over costs more than the
// rest of a refresh; an X11 tray asks the icon for its tooltip just before showing it.
class QtTrayIcon : public QSystemTrayIcon {
 public:
  static constexpr size_t kTipBytes = 64;
  using TipField = std::array<char, kTipBytes>;

  // The tooltip from now on: an ANSI text that ends at its NUL or the field's end, CR LF a line
  // break. It is handed over now if it changed and a tooltip is open on screen, or `atOnce`.
  void Tip(const char (&field)[kTipBytes], bool atOnce = false);
  // The text as it will show.
  static QString TipText(const char* field, size_t size);

 protected:
  bool event(QEvent* event) override;

 private:
  void HandOver();
  bool TipOpen();

  TipField tip_{};
  bool pending_ = false;
  bool tipAsked_ = false;
};
