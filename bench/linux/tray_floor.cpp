// tray_floor: the least a notification-area traffic monitor built on Qt Widgets can do, as a
// floor to measure wirewatch against in the same run (bench/footprint.sh). Hidden, a
// notification icon whose 500 ms timer reads /proc/net/dev, adds up the octets of every row and
// sets one of four pictures when the picture changes. Shown (from the icon), a window of four
// captions and a graph, as the monitor's: the 500 ms timer writes the two totals, and a 600 ms
// timer the two differences since its last tick and a graph of the last 100 of them; a click
// hides it again. Nothing else: no tooltip, no records, no store, no widgets in the window. It
// runs until it is ended.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QBackingStore>
#include <QBasicTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimerEvent>
#include <QWindow>
#include <array>
#include <charconv>
#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Totals {
  uint64_t in = 0, out = 0;
};

// The received and sent octets are the 1st and the 9th figure after a row's colon. The kernel
// gives about a page of the file a read (some 35 links): the whole file takes reads to its end.
Totals ReadTotals(int file) {
  static std::vector<char> buffer(1 << 16);
  size_t length = 0;
  for (;;) {
    if (buffer.size() - length < 4096) buffer.resize(2 * buffer.size());
    const ssize_t n =
        pread(file, buffer.data() + length, buffer.size() - length, static_cast<off_t>(length));
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  Totals totals;
  std::string_view text(buffer.data(), length);
  for (size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':', colon + 1)) {
    const char* at = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    for (int field = 0; field < 9 && at < end; ++field) {
      while (at < end && *at == ' ') ++at;
      uint64_t value = 0;
      at = std::from_chars(at, end, value).ptr;
      if (field == 0) totals.in += value;
      if (field == 8) totals.out += value;
    }
  }
  return totals;
}

QIcon Picture(QColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

// The window: four captions and the graph of the last 100 samples, painted straight into the
// window's backing store and flushed as they change, in the timer's own wake-up: no widgets,
// no paint events.
class Monitor : public QWindow {
 public:
  explicit Monitor(int file)
      : file_(file), store_(this), graph_(160, 51, QImage::Format_RGB32), samples_(100, 5) {
    // Titled as the monitor's window is: footprint.sh tells it from the icon by its title.
    setTitle("Wirewatch");
    setFlags(Qt::Tool);
    resize(165, 150);
    store_.resize(size());
    graph_.fill(Qt::black);
    pictures_ = {Picture(Qt::gray), Picture(Qt::green), Picture(Qt::red), Picture(Qt::yellow)};
    icon_.setIcon(pictures_[0]);
    QObject::connect(&icon_, &QSystemTrayIcon::activated, this, [this] { show(); });
    icon_.show();
    last_ = seen_ = ReadTotals(file_);
    samples_timer_.start(500, Qt::CoarseTimer, this);
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() == samples_timer_.timerId()) Sample();
    if (event->timerId() == graph_timer_.timerId()) GraphTick();
  }
  // The graph's timer runs only while the window is shown, as the monitor's does.
  void showEvent(QShowEvent*) override { graph_timer_.start(600, Qt::CoarseTimer, this); }
  void hideEvent(QHideEvent*) override { graph_timer_.stop(); }
  void mousePressEvent(QMouseEvent*) override { hide(); }
  void exposeEvent(QExposeEvent*) override {
    if (isExposed()) Paint(QRect(QPoint(0, 0), size()));
  }

 private:
  // One paint and one flush a tick, of what it changed.
  void Paint(const QRegion& box) {
    if (!isExposed() || box.isEmpty()) return;
    store_.beginPaint(box);
    QPainter painter(store_.paintDevice());
    painter.setClipRegion(box);
    painter.fillRect(box.boundingRect(), Qt::darkBlue);
    painter.drawImage(QPoint(1, 1), graph_);
    painter.setPen(Qt::cyan);
    for (int i = 0; i < 4; ++i) painter.drawText(Caption(i), Qt::AlignRight, captions_[i]);
    painter.end();
    store_.endPaint();
    store_.flush(box);
  }

  static QRect Caption(int i) { return QRect(40, 60 + 20 * i, 120, 16); }
  void Write(int i, uint64_t value) {
    captions_[i] = QString::number(value);
    changed_ += Caption(i);
  }
  void Sample() {
    const Totals now = ReadTotals(file_);
    const int picture = (now.in != last_.in ? 1 : 0) + (now.out != last_.out ? 2 : 0);
    last_ = now;
    if (picture != shown_) {
      shown_ = picture;
      icon_.setIcon(pictures_[picture]);
    }
    samples_.pop_front();
    samples_.push_back(delta_ + 5);
    if (!isVisible()) return;
    Write(1, now.out);
    Write(3, now.in);
    Paint(std::exchange(changed_, {}));
  }
  void GraphTick() {
    delta_ = static_cast<int>(last_.in - seen_.in);
    Write(0, last_.out - seen_.out);
    Write(2, last_.in - seen_.in);
    seen_ = last_;
    DrawGraph();
    changed_ += QRect(QPoint(1, 1), graph_.size());
    Paint(std::exchange(changed_, {}));
  }
  void DrawGraph() {
    QPainter painter(&graph_);
    painter.fillRect(graph_.rect(), Qt::black);
    painter.setPen(Qt::white);
    const double step = graph_.width() / 100.0;
    const int bottom = graph_.height() - 1;
    auto point = [&](int i) {
      return QPointF(i * step, bottom - std::min(samples_[i], 100) / 2.0);
    };
    for (int i = 1; i < static_cast<int>(samples_.size()); ++i)
      painter.drawLine(point(i - 1), point(i));
  }

  int file_;
  QBackingStore store_;
  QSystemTrayIcon icon_;
  std::array<QIcon, 4> pictures_;
  std::array<QString, 4> captions_;
  QRegion changed_;
  QImage graph_;
  QBasicTimer samples_timer_, graph_timer_;
  Totals last_, seen_;
  int shown_ = 0;
  int delta_ = 0;
  std::deque<int> samples_;
};

}  // namespace

int main(int argc, char** argv) {
  // As the monitor does: with shared memory, Qt 6.4 waits for the X server after every flush.
  qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const int file = open("/proc/net/dev", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 1;
  Monitor monitor(file);
  return app.exec();
}
