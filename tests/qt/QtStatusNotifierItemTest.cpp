#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include "QtTestSupport.h"
#include "qt/QtStatusNotifierItem.h"

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// A session bus of the test's own.
class PrivateBus {
 public:
  PrivateBus() {
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(5000)) return;
    for (int i = 0; i < 50 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }
  bool Up() const { return !address_.isEmpty(); }
  // A connection of its own, as another program would have.
  QDBusConnection Connect() {
    names_.push_back(QStringLiteral("test-%1").arg(names_.size()));
    return QDBusConnection::connectToBus(address_, names_.back());
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// The watcher's side of the protocol: it notes every item that registers.
class FakeWatcher : public QDBusVirtualObject {
 public:
  explicit FakeWatcher(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this);
    bus_.registerService(kWatcher);
  }
  ~FakeWatcher() override {
    bus_.unregisterService(kWatcher);
    bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "RegisterStatusNotifierItem") return false;
    registered.push_back(message.arguments().value(0).toString());
    connection.send(message.createReply());
    return true;
  }

  QStringList registered;

 private:
  QDBusConnection bus_;
};

class QtStatusNotifierItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon did not start";
  }
  QDBusMessage Call(const QDBusConnection& from, const QString& interface, const QString& member,
                    const QVariantList& args) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(item->Service(), "/StatusNotifierItem", interface, member);
    call.setArguments(args);
    // The item answers on this thread: the wait must let its events run.
    QDBusPendingCall pending = from.asyncCall(call, 5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 6000)) << "no answer";
    return pending.reply();
  }
  template <typename T>
  T Property(const QDBusConnection& from, const QString& name) {
    const QDBusMessage reply =
        Call(from, "org.freedesktop.DBus.Properties", "Get", {kItemInterface, name});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().isEmpty()) return T{};
    return qdbus_cast<T>(reply.arguments()[0].value<QDBusVariant>().variant());
  }

  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();
  PrivateBus bus;
  std::vector<QSystemTrayIcon::ActivationReason> activations;
  std::unique_ptr<QtStatusNotifierItem> item;
};

// An item made before any watcher is announced to the first one and to every later one: a host
// that starts or restarts after the program still shows it.
TEST_F(QtStatusNotifierItemTest, AnnouncedToEveryWatcherThatComes) {
  item = std::make_unique<QtStatusNotifierItem>(bus.Connect(), "wirewatch", "Wirewatch",
                                                [](QSystemTrayIcon::ActivationReason) {});
  ASSERT_FALSE(item->Service().isEmpty());
  QTest::qWait(100);
  for (int round = 1; round <= 2; ++round) {
    FakeWatcher watcher(bus.Connect());
    QTRY_COMPARE_WITH_TIMEOUT(watcher.registered, QStringList{item->Service()}, 5000);
    QTest::qWait(100);
    EXPECT_EQ(watcher.registered, QStringList{item->Service()}) << "round " << round;
  }
}

// What a host reads: the tooltip in the title, the picture as ARGB in network byte order, and
// the host's calls come back as activations.
TEST_F(QtStatusNotifierItemTest, HostSeesPictureAndTooltipAndCallsBack) {
  FakeWatcher watcher(bus.Connect());
  item = std::make_unique<QtStatusNotifierItem>(
      bus.Connect(), "wirewatch", "Wirewatch",
      [this](QSystemTrayIcon::ActivationReason reason) { activations.push_back(reason); });
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(qRgba(0x11, 0x22, 0x33, 0xFF));
  picture.setPixel(1, 0, qRgba(0xAA, 0xBB, 0xCC, 0x80));
  item->SetIcon(QIcon(QPixmap::fromImage(picture)));
  item->SetToolTip("Bytes received: 1,234\nBytes sent: 5");
  QDBusConnection host = bus.Connect();

  EXPECT_EQ(Property<QString>(host, "Title"), "Wirewatch");
  EXPECT_EQ(Property<QtStatusNotifierItem::ToolTipData>(host, "ToolTip").title,
            "Bytes received: 1,234\nBytes sent: 5");
  const auto pixmaps = Property<QtStatusNotifierItem::Pixmaps>(host, "IconPixmap");
  ASSERT_EQ(pixmaps.size(), 1);
  EXPECT_EQ(pixmaps[0].width, 32);
  EXPECT_EQ(pixmaps[0].height, 32);
  ASSERT_EQ(pixmaps[0].argb.size(), 32 * 32 * 4);
  const auto* argb = reinterpret_cast<const uchar*>(pixmaps[0].argb.constData());
  EXPECT_EQ(qFromBigEndian<quint32>(argb), 0xFF112233u);
  EXPECT_EQ(argb[4], 0x80) << "alpha first";

  for (const char* member : {"Activate", "ContextMenu", "SecondaryActivate"}) {
    const QDBusMessage reply = Call(host, kItemInterface, member, {10, 20});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << member << ": " << reply.errorMessage().toStdString();
  }
  using R = QSystemTrayIcon::ActivationReason;
  EXPECT_EQ(activations, (std::vector<R>{R::Trigger, R::Context, R::MiddleClick}));
}

// With no bus the item is simply not shown anywhere.
TEST(QtStatusNotifierItemNoBusTest, NoBusNoNameAndNoHarm) {
  auto runtime = MakeRuntime();
  QtStatusNotifierItem item(QDBusConnection::sessionBus(), "wirewatch", "Wirewatch",
                            [](QSystemTrayIcon::ActivationReason) {});
  EXPECT_TRUE(item.Service().isEmpty());
  item.SetToolTip("tip");
  item.SetIcon(QIcon());
}

}  // namespace
