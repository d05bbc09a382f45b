/*
 * Talks to sway over its IPC socket, one request and one reply at a time. Place and Raise go
 * through Lookup, which fetches the whole window tree and finds the window by process id and
 * title; they then send a command addressed to that node's id. Connected opens the socket on first
 * use, and Request closes it after a failed exchange. Place repeats its attempt on a timer while
 * the window has no node, so it needs a running event loop.
 */
#include "qt/desktop/SwayWindows.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr int kMagicSize = 6;
// Six magic bytes and two 32-bit numbers, 14 bytes in all; the literal's closing NUL is not sent.
constexpr int kHeaderSize = kMagicSize + 8;
constexpr quint32 kRunCommand = 0;
constexpr quint32 kGetTree = 4;
constexpr int kTimeoutMs = 1000;
// A window just shown is mapped by sway within a few frames.
constexpr int kPlaceTries = 40;
// Forty tries 25 ms apart: placing is given up after about a second, besides the time the replies
// take.
constexpr int kPlaceRetryMs = 25;

QRect RectOf(const QJsonObject& object) {
  return QRect(object["x"].toInt(), object["y"].toInt(), object["width"].toInt(),
               object["height"].toInt());
}

// Depth first, a node before its children. The first match wins, so windows of one process that
// share a title cannot be told apart.
std::optional<SwayWindows::Node> Search(const QJsonObject& node, qint64 pid, const QString& title) {
  // A node without a "visible" entry counts as visible.
  if (node["pid"].toInteger() == pid && node["name"].toString() == title &&
      node["visible"].toBool(true)) {
    // A floating window's title bar stands above its rectangle.
    const QRect rect = RectOf(node["rect"].toObject());
    // A bar of 20 above a rectangle at y 100 with height 300 gives an outer frame at y 80 with
    // height 320.
    const int deco = node["deco_rect"].toObject()["height"].toInt();
    return SwayWindows::Node{node["id"].toInteger(), rect.adjusted(0, -deco, 0, 0)};
  }
  for (const char* children : {"nodes", "floating_nodes"})
    for (const QJsonValue& child : node[children].toArray())
      if (auto found = Search(child.toObject(), pid, title)) return found;
  return std::nullopt;
}

}  // namespace

SwayWindows* SwayWindows::Session() {
  // The environment is read at the first call only; a null result is kept too.
  static const std::unique_ptr<SwayWindows> session = []() -> std::unique_ptr<SwayWindows> {
    const QString path = qEnvironmentVariable("SWAYSOCK");
    if (path.isEmpty()) return nullptr;
    return std::make_unique<SwayWindows>(path);
  }();
  return session.get();
}

SwayWindows::SwayWindows(const QString& socketPath) : path_(socketPath.toLocal8Bit()) {}

SwayWindows::~SwayWindows() {
  if (socket_ >= 0) ::close(socket_);
}

// The first try is made at once. The later ones hold a plain `this`, so the object must outlive
// them; the one from Session lasts until the program exits.
void SwayWindows::Place(QWidget& window, QRect outer) {
  if (TryPlace(window, outer)) return;
  auto tries = std::make_shared<int>(kPlaceTries);
  auto retry = std::make_shared<std::function<void()>>();
  *retry = [this, target = QPointer<QWidget>(&window), outer, tries, retry] {
    // The order matters: the QPointer is null once the widget is destroyed, so it is tested before
    // it is used, and a try is counted only after it has failed.
    if (!target || !target->isVisible() || TryPlace(*target, outer) || --*tries <= 0) {
      *retry = nullptr;  // ends the cycle of the function holding itself
      return;
    }
    // The timer holds its own share of `retry`, so the std::function still exists while its body
    // empties it.
    QTimer::singleShot(kPlaceRetryMs, [retry] {
      if (*retry) (*retry)();
    });
  };
  QTimer::singleShot(kPlaceRetryMs, [retry] {
    if (*retry) (*retry)();
  });
}

bool SwayWindows::TryPlace(QWidget& window, QRect outer) {
  const std::optional<Node> node = Lookup(window);
  if (!node) return false;
  // An `outer` at (100, 100) of 400 x 300 ends at (500, 400); a frame of 200 x 150 therefore goes
  // to (300, 250).
  const QPoint to(outer.x() + outer.width() - node->outer.width(),
                  outer.y() + outer.height() - node->outer.height());
  // Floating comes first, because sway moves only floating windows to an absolute position.
  Command(QStringLiteral("[con_id=%1] floating enable, move absolute position %2 %3, focus")
              .arg(node->id)
              .arg(to.x())
              .arg(to.y()));
  // Finding the node ends the tries, whatever sway answers to the command.
  return true;
}

void SwayWindows::Raise(QWidget& window) {
  if (const std::optional<Node> node = Lookup(window))
    Command(QStringLiteral("[con_id=%1] focus").arg(node->id));
}

std::optional<SwayWindows::Node> SwayWindows::Lookup(const QWidget& window) {
  if (!window.isVisible()) return std::nullopt;
  const std::optional<QByteArray> tree = Request(kGetTree, {});
  if (!tree) return std::nullopt;
  return Find(*tree, QCoreApplication::applicationPid(), window.windowTitle());
}

std::optional<SwayWindows::Node> SwayWindows::Find(const QByteArray& tree, qint64 pid,
                                                   const QString& title) {
  // Text that is not a JSON object parses to an empty one, in which no window is found.
  return Search(QJsonDocument::fromJson(tree).object(), pid, title);
}

bool SwayWindows::Command(const QString& command) {
  const std::optional<QByteArray> reply = Request(kRunCommand, command.toUtf8());
  if (!reply) return false;
  const QJsonArray results = QJsonDocument::fromJson(*reply).array();
  return !results.isEmpty() && results[0].toObject()["success"].toBool();
}

// One message each way: "i3-ipc", the payload's length and the message type, in the host's byte
// order, then the payload. A compositor that went away leaves the calls failing, nothing more.
std::optional<QByteArray> SwayWindows::Request(quint32 type, const QByteArray& payload) {
  if (!Connected()) return std::nullopt;
  QByteArray message(kMagic, kMagicSize);
  const quint32 header[2] = {static_cast<quint32>(payload.size()), type};
  message.append(reinterpret_cast<const char*>(header), sizeof header);
  message.append(payload);
  std::optional<QByteArray> head, body;
  // A failed send leaves `head` empty, so each failure ends at the close below.
  if (Send(message)) head = Receive(kHeaderSize);
  if (head && head->startsWith(kMagic)) {
    quint32 answer[2];
    std::memcpy(answer, head->constData() + kMagicSize, sizeof answer);
    // The first number is the payload's length. A length of 0 gives an empty body, which still
    // counts as an answer.
    body = Receive(answer[0]);
  }
  if (!body) {
    ::close(socket_);  // out of step: the next request starts afresh
    socket_ = -1;
  }
  return body;
}

bool SwayWindows::Connected() {
  if (socket_ >= 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for a closing NUL, which the zeroed structure supplies: at most 107
  // bytes.
  if (path_.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, path_.constData(), static_cast<size_t>(path_.size()));
  socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return false;
  if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket_);
    socket_ = -1;
    return false;
  }
  return true;
}

bool SwayWindows::Send(const QByteArray& data) {
  qsizetype sent = 0;
  while (sent < data.size()) {
    // One call may take only part of the data. MSG_NOSIGNAL turns a closed connection into an
    // error; SIGPIPE would by default end the program.
    const ssize_t n = ::send(socket_, data.constData() + sent,
                             static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

std::optional<QByteArray> SwayWindows::Receive(qint64 size) {
  QByteArray data(size, Qt::Uninitialized);
  qint64 got = 0;
  while (got < size) {
    // The timeout holds for each wait, not for the whole reply: a large tree that keeps arriving
    // in pieces may take longer.
    pollfd ready{socket_, POLLIN, 0};
    if (::poll(&ready, 1, kTimeoutMs) <= 0) return std::nullopt;
    const ssize_t n = ::recv(socket_, data.data() + got, static_cast<size_t>(size - got), 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means that sway has closed the connection before the reply was complete.
    if (n <= 0) return std::nullopt;
    got += n;
  }
  return data;
}
