#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include "qt/desktop/QtDBusMenu.h"
#include "qt/desktop/QtStatusNotifierItem.h"
#include "support/QtTestSupport.h"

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

// The watcher's side of the protocol: it notes every item that registers, and lists those that
// its host accepts as "NAME/PATH", as kded5 does.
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
    if (message.member() == "RegisterStatusNotifierItem") {
      const QString name = message.arguments().value(0).toString();
      attempts.push_back(name);
      if (refuses(name)) {
        connection.send(message.createErrorReply(QDBusError::UnknownObject, "not yet"));
        return true;
      }
      registered.push_back(name);
      connection.send(message.createReply());
      return true;
    }
    if (message.member() != "Get" ||
        message.arguments().value(1).toString() != "RegisteredStatusNotifierItems")
      return false;
    QStringList listed;
    for (const QString& name : registered)
      if (accepts(name)) listed.push_back(name + "/StatusNotifierItem");
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(listed))));
    return true;
  }

  QStringList attempts;
  QStringList registered;
  std::function<bool(const QString&)> refuses = [](const QString&) { return false; };
  std::function<bool(const QString&)> accepts = [](const QString&) { return true; };

 private:
  QDBusConnection bus_;
};

class QtStatusNotifierItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon did not start";
  }
  QDBusMessage Call(const QDBusConnection& from, const QString& interface, const QString& member,
                    const QVariantList& args, const QString& path = "/StatusNotifierItem") {
    QDBusMessage call = QDBusMessage::createMethodCall(item->Service(), path, interface, member);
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

// Every property that hosts read answers, with the type the protocol gives it (GNOME's host
// drops a property of another type); the menu is an object that answers.
TEST_F(QtStatusNotifierItemTest, EveryPropertyAHostReadsHasItsType) {
  item = std::make_unique<QtStatusNotifierItem>(bus.Connect(), "wirewatch", "Wirewatch",
                                                [](QSystemTrayIcon::ActivationReason) {});
  const QDBusMessage reply =
      Call(bus.Connect(), "org.freedesktop.DBus.Properties", "GetAll", {kItemInterface});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
  const std::map<QString, QString> expected = {{"Category", "s"},
                                               {"Id", "s"},
                                               {"Title", "s"},
                                               {"Status", "s"},
                                               {"WindowId", "i"},
                                               {"IconThemePath", "s"},
                                               {"Menu", "o"},
                                               {"ItemIsMenu", "b"},
                                               {"IconName", "s"},
                                               {"IconPixmap", "a(iiay)"},
                                               {"OverlayIconName", "s"},
                                               {"OverlayIconPixmap", "a(iiay)"},
                                               {"AttentionIconName", "s"},
                                               {"AttentionIconPixmap", "a(iiay)"},
                                               {"AttentionMovieName", "s"},
                                               {"ToolTip", "(sa(iiay)ss)"},
                                               {"IconAccessibleDesc", "s"},
                                               {"AttentionAccessibleDesc", "s"}};
  for (const auto& [name, signature] : expected) {
    ASSERT_TRUE(properties.contains(name)) << name.toStdString() << " is missing";
    const QVariant value = properties.value(name);
    const QString actual = value.canConvert<QDBusArgument>()
                               ? value.value<QDBusArgument>().currentSignature()
                               : QDBusMetaType::typeToSignature(value.metaType());
    EXPECT_EQ(actual, signature) << name.toStdString();
  }
  EXPECT_EQ(properties.value("ItemIsMenu").toBool(), false) << "a click must activate";
  EXPECT_EQ(properties.value("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
}

// The menu has its root and nothing under it, whichever way a host asks; an entry that does
// not exist is an error, not an empty answer that a host might show.
TEST_F(QtStatusNotifierItemTest, TheMenuHasNoEntries) {
  item = std::make_unique<QtStatusNotifierItem>(bus.Connect(), "wirewatch", "Wirewatch",
                                                [](QSystemTrayIcon::ActivationReason) {});
  QDBusConnection host = bus.Connect();
  const QString menu = "com.canonical.dbusmenu";
  auto call = [&](const QString& member, const QVariantList& args) {
    return Call(host, menu, member, args, "/MenuBar");
  };
  QDBusMessage reply = call("GetLayout", {0, -1, QStringList{}});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(reply.signature(), "u(ia{sv}av)");
  const auto root = qdbus_cast<QtDBusMenu::Layout>(reply.arguments().value(1));
  EXPECT_EQ(root.id, 0);
  EXPECT_TRUE(root.children.isEmpty()) << root.children.size() << " entries";
  EXPECT_EQ(root.properties.value("children-display").toString(), "submenu");

  reply = call("GetGroupProperties", {QVariant::fromValue(QList<int>{0, 5}), QStringList{}});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const auto items = qdbus_cast<QtDBusMenu::ItemPropertiesList>(reply.arguments().value(0));
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].id, 0);

  reply = call("AboutToShow", {0});
  EXPECT_EQ(reply.arguments().value(0), QVariant(false)) << reply.errorMessage().toStdString();
  reply = call("AboutToShowGroup", {QVariant::fromValue(QList<int>{0, 5})});
  EXPECT_EQ(reply.signature(), "aiai") << reply.errorMessage().toStdString();
  EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(1)), QList<int>{5});
  reply = call("Event", {0, "opened", QVariant::fromValue(QDBusVariant(0)), 0u});
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

  for (const auto& [member, args] : std::vector<std::pair<QString, QVariantList>>{
           {"GetLayout", {5, -1, QStringList{}}},
           {"GetProperty", {5, "label"}},
           {"AboutToShow", {5}},
           {"Event", {5, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u}}}) {
    reply = call(member, args);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << member.toStdString();
  }
  reply = Call(host, "org.freedesktop.DBus.Properties", "Get", {menu, "Version"}, "/MenuBar");
  EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant().toUInt(), 3u);
}

// A watcher that refuses an item or takes it but leaves it out of its list (its host turned the
// item down) is told once more; an item left out twice is reported, with its name. An item that
// is listed, at once or the second time, is not reported.
TEST_F(QtStatusNotifierItemTest, AnItemTheWatcherLeavesOutTwiceIsReported) {
  FakeWatcher watcher(bus.Connect());
  std::map<QString, QStringList> reports;
  std::map<QString, QString> services;
  std::vector<std::unique_ptr<QtStatusNotifierItem>> items;
  for (const QString id : {"accepted", "dropped-once", "refused-once", "turned-down"}) {
    items.push_back(std::make_unique<QtStatusNotifierItem>(
        bus.Connect(), id, "Wirewatch", [](QSystemTrayIcon::ActivationReason) {},
        [&reports, id](const QString& why) { reports[id].push_back(why); }, 300));
    services[id] = items.back()->Service();
  }
  watcher.refuses = [&](const QString& name) {
    return name == services["refused-once"] && watcher.attempts.count(name) == 1;
  };
  watcher.accepts = [&](const QString& name) {
    if (name == services["turned-down"]) return false;
    return name != services["dropped-once"] || watcher.registered.count(name) > 1;
  };
  QTest::qWait(2000);
  for (const QString id : {"accepted", "dropped-once", "refused-once"})
    EXPECT_FALSE(reports.count(id))
        << id.toStdString() << ": " << reports[id].join("; ").toStdString();
  ASSERT_EQ(reports["turned-down"].size(), 1);
  EXPECT_TRUE(reports["turned-down"][0].contains(services["turned-down"]))
      << reports["turned-down"][0].toStdString();
  const std::vector<std::pair<QString, qsizetype>> announced = {
      {"accepted", 1}, {"dropped-once", 2}, {"refused-once", 2}, {"turned-down", 2}};
  for (const auto& [id, times] : announced)
    EXPECT_EQ(watcher.attempts.count(services[id]), times) << id.toStdString();
  EXPECT_EQ(watcher.registered.count(services["refused-once"]), 1);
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
