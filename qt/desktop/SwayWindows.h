#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

// Placement and stacking of this program's windows through sway's IPC socket (SWAYSOCK). Sway
// floats a tool window in the middle of the screen and ignores where a client asks to be, on
// Wayland and XWayland alike, and a Wayland client cannot raise or focus itself; sway's own
// commands do both. Outside a sway session there is none of this.
class SwayWindows {
 public:
  // The session's, or null outside sway.
  static SwayWindows* Session();
  explicit SwayWindows(const QString& socketPath);
  ~SwayWindows();
  SwayWindows(const SwayWindows&) = delete;
  SwayWindows& operator=(const SwayWindows&) = delete;

  // Stands the window's frame, sway's decorations included, with its bottom-right corner on
  // that of `outer` (screen pixels). A window that sway has not mapped yet is placed once it is.
  void Place(QWidget& window, QRect outer);
  // Brings the window to the front and gives it the focus.
  void Raise(QWidget& window);

  struct Node {
    qint64 id = 0;
    QRect outer;  // decorations included
  };
  // The window of this process with the given title in a get_tree answer.
  static std::optional<Node> Find(const QByteArray& tree, qint64 pid, const QString& title);

 private:
  std::optional<Node> Lookup(const QWidget& window);
  bool TryPlace(QWidget& window, QRect outer);
  bool Command(const QString& command);
  std::optional<QByteArray> Request(quint32 type, const QByteArray& payload);
  bool Connected();
  bool Send(const QByteArray& data);
  std::optional<QByteArray> Receive(qint64 size);

  QByteArray path_;
  int socket_ = -1;
};
