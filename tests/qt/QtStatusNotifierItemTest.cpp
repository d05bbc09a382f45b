#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include "qt/desktop/QtDBusMenu.h"
#include "qt/desktop/QtStatusNotifierItem.h"
#include "qt/desktop/QtStatusNotifierMenuItem.h"
#include "qt/forms/QtImageList.h"
#include "support/QtTestSupport.h"

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// A session bus of the test's own.
class PrivateBus {
 public:
  // Blocks until the daemon has printed its address or the waits run out: up to 5 s to start, then
  // up to 50 waits of 100 ms for a line. A daemon that never starts leaves `address_` empty, which
  // is what Up() reports.
  PrivateBus() {
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(5000)) return;
    // One ready-read may bring only part of the address, so this goes on until a whole line is
    // there.
    for (int i = 0; i < 50 && !daemon_.canReadLine(); ++i) daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  // Connections are dropped by name before the daemon goes. QtDBus keeps named connections for the
  // whole process, so a leftover "test-0" would be handed to the next test although its bus is
  // gone.
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }
  bool Up() const { return !address_.isEmpty(); }
  // A connection of its own, as another program would have.
  QDBusConnection Connect() {
    // The number is the count before the push, so names run test-0, test-1 and so on. They must
    // differ: connectToBus() with a name in use returns the existing connection, and two parties
    // would then share one bus identity.
    names_.push_back(QStringLiteral("test-%1").arg(names_.size()));
    return QDBusConnection::connectToBus(address_, names_.back());
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// The watcher's side of the protocol: it notes every item that registers, by its name or, for
// an item that gives its path, by its sender's name and that path, and lists those that its
// host accepts as "NAME/PATH", as kded5 does.
class FakeWatcher : public QDBusVirtualObject {
 public:
  explicit FakeWatcher(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.registerVirtualObject(kWatcherPath, this);
    bus_.registerService(kWatcher);
  }
  ~FakeWatcher() override {
    bus_.unregisterService(kWatcher);
    bus_.unregisterObject(kWatcherPath);
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == "RegisterStatusNotifierItem") {
      QString name = message.arguments().value(0).toString();
      if (name.startsWith('/')) name = message.service() + name;
      attempts.push_back(name);
      times[name].push_back(clock.elapsed());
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
      if (accepts(name)) listed.push_back(name);
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(listed))));
    return true;
  }
  // As a watcher whose host dropped an item tells.
  void Drop(const QString& name) {
    registered.removeAll(name);
    QDBusMessage signal =
        QDBusMessage::createSignal(kWatcherPath, kWatcher, "StatusNotifierItemUnregistered");
    signal << name;
    bus_.send(signal);
  }

  QStringList attempts;
  QStringList registered;
  std::map<QString, std::vector<qint64>> times;  // of each name's attempts, in ms
  std::function<bool(const QString&)> refuses = [](const QString&) { return false; };
  std::function<bool(const QString&)> accepts = [](const QString&) { return true; };

 private:
  QDBusConnection bus_;
  QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
};

// The entry a watcher such as kded5 makes for the item.
QString EntryOf(const QtStatusNotifierItem& item) {
  return item.Service() + "/StatusNotifierItem";
}

// Holds the bus and one item under test. Call() and Property() address `item` as a host would, so
// a test must set it before using them.
class QtStatusNotifierItemTest : public ::testing::Test {
 protected:
  // A skip in SetUp() keeps the test body from running, so no body has to cope with an empty
  // address.
  void SetUp() override {
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon did not start";
  }
  // Sends one call to the item's bus name and runs events until it is answered. The 6 s wait is
  // longer than the call's own 5 s timeout, so an item that stays silent ends in an error reply
  // from QtDBus. `path` picks the object: the item by default, "/MenuBar" for its menu.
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
    // Get wraps its result in a variant, which is unwrapped first; qdbus_cast then also decodes
    // structures such as ToolTipData. A reply without arguments gives a default T, so the caller's
    // own check fails instead of an index into an empty list.
    const QDBusMessage reply =
        Call(from, "org.freedesktop.DBus.Properties", "Get", {kItemInterface, name});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().isEmpty()) return T{};
    return qdbus_cast<T>(reply.arguments()[0].value<QDBusVariant>().variant());
  }

  // Members are destroyed in reverse order: the item goes first, while `activations`, which its
  // callback fills, the bus and the application object still exist. `runtime` leads because
  // QProcess and QtDBus need that application object.
  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();
  PrivateBus bus;
  std::vector<QSystemTrayIcon::ActivationReason> activations;
  std::unique_ptr<QtStatusNotifierItem> item;
};

// An item made before any watcher is announced to the first one and to every later one: a host
// that starts or restarts after the program still shows it. It is announced by its path, and
// its connection owns no name of its own, which GNOME's extension would watch (and fail on).
TEST_F(QtStatusNotifierItemTest, AnnouncedByPathToEveryWatcherThatComes) {
  QDBusConnection connection = bus.Connect();
  item = std::make_unique<QtStatusNotifierItem>(connection, "wirewatch", "Wirewatch",
                                                [](QSystemTrayIcon::ActivationReason) {});
  ASSERT_EQ(item->Service(), connection.baseService());
  QTest::qWait(100);
  for (int round = 1; round <= 2; ++round) {
    FakeWatcher watcher(bus.Connect());
    QTRY_COMPARE_WITH_TIMEOUT(watcher.registered, QStringList{EntryOf(*item)}, 5000);
    QTest::qWait(100);
    EXPECT_EQ(watcher.registered, QStringList{EntryOf(*item)}) << "round " << round;
  }
  for (const QString& name : connection.interface()->registeredServiceNames().value())
    EXPECT_TRUE(name.startsWith(':') ||
                connection.interface()->serviceOwner(name).value() != item->Service())
        << "the item's connection owns " << name.toStdString();
}

// What a host reads: the tooltip in the title, the picture as ARGB in network byte order, and
// the host's calls come back as activations.
TEST_F(QtStatusNotifierItemTest, HostSeesPictureAndTooltipAndCallsBack) {
  FakeWatcher watcher(bus.Connect());
  item = std::make_unique<QtStatusNotifierItem>(
      bus.Connect(), "wirewatch", "Wirewatch",
      [this](QSystemTrayIcon::ActivationReason reason) { activations.push_back(reason); });
  // The fill gives each pixel the expected bytes FF 11 22 33. Pixel (1, 0) then gets an alpha of
  // 0x80; as the second pixel of the first row, its bytes start at offset 4.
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
  // 4096 bytes, with no padding between rows. It is an ASSERT because the raw reads below rely on
  // the length.
  ASSERT_EQ(pixmaps[0].argb.size(), 32 * 32 * 4);
  const auto* argb = reinterpret_cast<const uchar*>(pixmaps[0].argb.constData());
  // Decoding as big-endian makes the check hold whatever the byte order of the machine.
  EXPECT_EQ(qFromBigEndian<quint32>(argb), 0xFF112233u);
  EXPECT_EQ(argb[4], 0x80) << "alpha first";

  // The two numbers are the screen position the protocol passes along. Each call is answered
  // before the next is sent, so the reasons must be recorded in this same order.
  for (const char* member : {"Activate", "ContextMenu", "SecondaryActivate"}) {
    const QDBusMessage reply = Call(host, kItemInterface, member, {10, 20});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << member << ": " << reply.errorMessage().toStdString();
  }
  using R = QSystemTrayIcon::ActivationReason;
  EXPECT_EQ(activations, (std::vector<R>{R::Trigger, R::Context, R::MiddleClick}));
}

// A host finds the program's picture at every size it draws, each as its own picture: none needs
// scaling by the host.
TEST_F(QtStatusNotifierItemTest, TheHostFindsThePictureAtEverySize) {
  item = std::make_unique<QtStatusNotifierItem>(bus.Connect(), "wirewatch", "Wirewatch",
                                                [](QSystemTrayIcon::ActivationReason) {});
  item->SetIcon(QtImageList::LoadIcon("4.png"));
  std::vector<int> sizes;
  for (const auto& pixmap : Property<QtStatusNotifierItem::Pixmaps>(bus.Connect(), "IconPixmap")) {
    EXPECT_EQ(pixmap.width, pixmap.height);
    EXPECT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4) << pixmap.width;
    sizes.push_back(pixmap.width);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 20, 22, 24, 32, 48, 64}));
}

// Every property that hosts read answers, with the type the protocol gives it (GNOME's host
// drops a property of another type). Only the item for GNOME's host names a menu, an object that
// answers: other hosts would open any menu they find on a right click, empty or not.
TEST_F(QtStatusNotifierItemTest, EveryPropertyAHostReadsHasItsType) {
  const std::map<QString, QString> expected = {{"Category", "s"},
                                               {"Id", "s"},
                                               {"Title", "s"},
                                               {"Status", "s"},
                                               {"WindowId", "i"},
                                               {"IconThemePath", "s"},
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
  auto activated = [](QSystemTrayIcon::ActivationReason) {};
  for (bool withMenu : {false, true}) {
    SCOPED_TRACE(withMenu ? "the item for GNOME" : "the item");
    item.reset();
    if (withMenu)
      item = std::make_unique<QtStatusNotifierMenuItem>(bus.Connect(), "wirewatch", "Wirewatch",
                                                        activated);
    else
      item = std::make_unique<QtStatusNotifierItem>(bus.Connect(), "wirewatch", "Wirewatch",
                                                    activated);
    QDBusConnection host = bus.Connect();
    const QDBusMessage reply =
        Call(host, "org.freedesktop.DBus.Properties", "GetAll", {kItemInterface});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    for (const auto& [name, signature] : expected) {
      ASSERT_TRUE(properties.contains(name)) << name.toStdString() << " is missing";
      const QVariant value = properties.value(name);
      const QString actual = value.canConvert<QDBusArgument>()
                                 ? value.value<QDBusArgument>().currentSignature()
                                 : QDBusMetaType::typeToSignature(value.metaType());
      EXPECT_EQ(actual, signature) << name.toStdString();
    }
    EXPECT_EQ(properties.value("ItemIsMenu").toBool(), false) << "a click must activate";
    EXPECT_EQ(properties.size(), expected.size() + (withMenu ? 1 : 0));
    EXPECT_EQ(properties.value("Menu").value<QDBusObjectPath>().path(), withMenu ? "/MenuBar" : "");
    const QDBusMessage menu = Call(host, "org.freedesktop.DBus.Properties", "GetAll",
                                   {"com.canonical.dbusmenu"}, "/MenuBar");
    EXPECT_EQ(menu.type(), withMenu ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage)
        << menu.errorMessage().toStdString();
  }
}

// The menu has its root and nothing under it, whichever way a host asks; an entry that does
// not exist is an error, not an empty answer that a host might show.
TEST_F(QtStatusNotifierItemTest, TheMenuHasNoEntries) {
  item = std::make_unique<QtStatusNotifierMenuItem>(bus.Connect(), "wirewatch", "Wirewatch",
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
  EXPECT_TRUE(root.properties.isEmpty()) << "not even a submenu of its entries";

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
// item down) is told again, each time later than the time before, for as long as it leaves the
// item out; an item left out twice in a row is reported once, with its connection's name. An
// item that is listed, at once or later, is not reported and not announced again.
TEST_F(QtStatusNotifierItemTest, AnItemTheWatcherLeavesOutIsAnnouncedAgainLaterEachTime) {
  constexpr int kFirstCheckMs = 100;
  FakeWatcher watcher(bus.Connect());
  std::map<QString, QStringList> reports;
  std::map<QString, QString> entries;
  std::vector<std::unique_ptr<QtStatusNotifierItem>> items;
  for (const QString id : {"accepted", "dropped-once", "refused-once", "turned-down"}) {
    items.push_back(std::make_unique<QtStatusNotifierItem>(
        bus.Connect(), id, "Wirewatch", [](QSystemTrayIcon::ActivationReason) {},
        [&reports, id](const QString& why) { reports[id].push_back(why); }, kFirstCheckMs));
    entries[id] = EntryOf(*items.back());
  }
  watcher.refuses = [&](const QString& name) {
    return name == entries["refused-once"] && watcher.attempts.count(name) == 1;
  };
  watcher.accepts = [&](const QString& name) {
    if (name == entries["turned-down"]) return false;
    return name != entries["dropped-once"] || watcher.registered.count(name) > 1;
  };
  QTRY_VERIFY_WITH_TIMEOUT(watcher.attempts.count(entries["turned-down"]) >= 5, 10000);
  QTest::qWait(4 * kFirstCheckMs);
  const std::vector<std::pair<QString, qsizetype>> announced = {
      {"accepted", 1}, {"dropped-once", 2}, {"refused-once", 2}};
  for (const auto& [id, times] : announced) {
    EXPECT_EQ(watcher.attempts.count(entries[id]), times) << id.toStdString();
    EXPECT_FALSE(reports.count(id))
        << id.toStdString() << ": " << reports[id].join("; ").toStdString();
  }
  EXPECT_EQ(watcher.registered.count(entries["refused-once"]), 1);
  ASSERT_EQ(reports["turned-down"].size(), 1) << reports["turned-down"].join("; ").toStdString();
  EXPECT_TRUE(reports["turned-down"][0].contains(items.back()->Service()))
      << reports["turned-down"][0].toStdString();
  // Each wait is twice the one before. Qt's coarse timers, right for a back-off of seconds,
  // may fire up to 5 % early.
  const std::vector<qint64>& at = watcher.times[entries["turned-down"]];
  for (size_t i = 1; i < at.size(); ++i)
    EXPECT_GE(at[i] - at[i - 1], kFirstCheckMs * (1 << (i - 1)) * 95 / 100)
        << "announcement " << i << " of " << at.size();
}

// A watcher that drops an item it had listed, and says so, is told of the item again; one that
// drops another item is not.
TEST_F(QtStatusNotifierItemTest, AnItemTheWatcherDropsIsAnnouncedAgain) {
  FakeWatcher watcher(bus.Connect());
  item = std::make_unique<QtStatusNotifierItem>(
      bus.Connect(), "wirewatch", "Wirewatch", [](QSystemTrayIcon::ActivationReason) {},
      QtStatusNotifierItem::Unlisted(), 100);
  QTRY_COMPARE_WITH_TIMEOUT(watcher.attempts.count(EntryOf(*item)), 1, 5000);
  QTest::qWait(400);
  watcher.Drop(":1.999/StatusNotifierItem");
  QTest::qWait(400);
  EXPECT_EQ(watcher.attempts.count(EntryOf(*item)), 1);
  watcher.Drop(EntryOf(*item));
  QTRY_COMPARE_WITH_TIMEOUT(watcher.attempts.count(EntryOf(*item)), 2, 5000);
  EXPECT_EQ(watcher.registered, QStringList{EntryOf(*item)});
}

// With no bus the item is simply not shown anywhere.
TEST(QtStatusNotifierItemNoBusTest, NoBusNoNameAndNoHarm) {
  // A plain TEST, not the fixture, so it runs without dbus-daemon too. The run time comes first to
  // provide the application object and, being declared first, outlives the item.
  auto runtime = MakeRuntime();
  QtStatusNotifierItem item(QDBusConnection::sessionBus(), "wirewatch", "Wirewatch",
                            [](QSystemTrayIcon::ActivationReason) {});
  EXPECT_TRUE(item.Service().isEmpty());
  // There is nobody to tell of these changes; getting through both calls is the check.
  item.SetToolTip("tip");
  item.SetIcon(QIcon());
}

}  // namespace
