#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <cstring>

#include "qt/desktop/QtStatusNotifierItem.h"
#include "qt/desktop/QtTrayIcon.h"
#include "qt/forms/QtForm.h"
#include "qt/forms/QtIconHandles.h"
#include "qt/forms/QtNotifyIcons.h"
#include "support/NotifyIconRecord.h"
#include "support/QtTestSupport.h"

namespace {

using namespace NotifyIcon;

// The tooltip as the tray shows it: the tray asks the icon for it first.
QString Shown(QSystemTrayIcon* icon) {
  // sendEvent returns after the icon has handled the event, so a text set in answer is already
  // there to be read.
  QHelpEvent ask(QEvent::ToolTip, QPoint(), QPoint());
  QCoreApplication::sendEvent(icon, &ask);
  return icon->toolTip();
}

class QtNotifyIconsTest : public ::testing::Test {
 protected:
  std::unique_ptr<QtFormsRuntime> runtime = MakeRuntime();
  QtIconHandles handles;
  int32_t first = handles.Add(QIcon(QPixmap(32, 32)));
  int32_t second = handles.Add(QIcon(QPixmap(16, 16)));
  bool tray = true;
  int trayAsked = 0;
  bool host = false;      // a StatusNotifier host on the session bus
  bool menuHost = false;  // one that shows no item without a menu
  std::vector<std::pair<int32_t, uint32_t>> messages;
  QtNotifyIcons icons{handles, [this](int32_t hWnd, uint32_t m) { messages.emplace_back(hWnd, m); },
                      [this] { return ++trayAsked, tray; }, [this] { return host; },
                      [this] { return menuHost; }};
};

TEST_F(QtNotifyIconsTest, AddModifyDeleteByWindowAndId) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "Bytes received: 1,234\r\nBytes sent: 5");
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_ADD, &data), 1);
  // Icons are found by window and id together; the record helper uses id 1.
  QSystemTrayIcon* icon = icons.Find(7, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->toolTip(), "Bytes received: 1,234\nBytes sent: 5");
  // Copies of a QIcon share its cache key, so equal keys mean the very picture behind the handle.
  EXPECT_EQ(icon->icon().cacheKey(), handles.Find(first)->cacheKey());
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_ADD, &data), 0) << "already there";

  data.hIcon = second;
  // 30 characters and the NUL.
  std::memcpy(data.szTip, "Bytes received: \r\nBytes sent: ", 31);
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &data), 1);
  EXPECT_EQ(Shown(icon), "Bytes received: \nBytes sent: ");
  EXPECT_EQ(icon->icon().cacheKey(), handles.Find(second)->cacheKey());

  NOTIFYICONDATA other = NotifyIconRecord(8, first, "x");
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &other), 0) << "unknown window";
  // Now the window is known and the id is not: both parts of the key have to match.
  other.hWnd = 7;
  other.uID = 2;
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_DELETE, &other), 0) << "unknown id";

  EXPECT_EQ(icons.ShellNotifyIcon(NIM_DELETE, &data), 1);
  EXPECT_EQ(icons.Find(7, 1), nullptr);
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_DELETE, &data), 0) << "the second removal fails";
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &data), 0);
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_ADD, nullptr), 0);
  EXPECT_EQ(icons.ShellNotifyIcon(9, &data), 0);
}

TEST_F(QtNotifyIconsTest, FlagsSayWhichFieldsCount) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "one");
  icons.ShellNotifyIcon(NIM_ADD, &data);
  // The record carries a new picture as well, but without its flag the icon must keep the first.
  data.uFlags = NIF_TIP;
  data.hIcon = second;
  std::memcpy(data.szTip, "two", 4);
  icons.ShellNotifyIcon(NIM_MODIFY, &data);
  EXPECT_EQ(Shown(icons.Find(7, 1)), "two");
  EXPECT_EQ(icons.Find(7, 1)->icon().cacheKey(), handles.Find(first)->cacheKey());
}

// Modifications that repeat the picture or the tooltip on show are left out; the icon still
// follows every change, back to an earlier picture or text too.
TEST_F(QtNotifyIconsTest, ModifyFollowsEveryChange) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "one");
  icons.ShellNotifyIcon(NIM_ADD, &data);
  QSystemTrayIcon* icon = icons.Find(7, 1);
  // The first and sixth steps repeat what is on show. Those between change picture or text singly,
  // there and back; the seventh takes the picture away and keeps the text, and the last brings it
  // back with an empty text.
  const std::pair<int32_t, const char*> steps[] = {
      {first, "one"}, {second, "one"}, {second, "two"}, {first, "two"},
      {first, "one"}, {first, "one"},  {0, "one"},      {first, ""},
  };
  for (const auto& [hIcon, tip] : steps) {
    data.hIcon = hIcon;
    std::memcpy(data.szTip, tip, std::strlen(tip) + 1);
    EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &data), 1);
    EXPECT_EQ(Shown(icon), tip);
    // Handle 0 has no entry to compare with. The icon must have let go of the last picture and
    // still hold a blank one, not a null QIcon.
    if (hIcon == 0) {
      EXPECT_NE(icon->icon().cacheKey(), handles.Find(first)->cacheKey()) << "blank";
      EXPECT_FALSE(icon->icon().isNull());
    } else {
      EXPECT_EQ(icon->icon().cacheKey(), handles.Find(hIcon)->cacheKey()) << hIcon << " " << tip;
    }
  }
}

TEST_F(QtNotifyIconsTest, NoNotificationAreaFailsQuietly) {
  // Set before the first call, so there is no earlier answer to give up.
  tray = false;
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "tip");
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_ADD, &data), 0);
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &data), 0);
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_DELETE, &data), 0);
}

// A desktop that still has neither a host nor a tray a while after the icon came is told so, once
// a run, with what gives it one (on GNOME, the AppIndicator extension); on one where a host or
// a tray came meanwhile, or the icon went, nothing is said.
TEST_F(QtNotifyIconsTest, NoNotificationAreaIsToldOnceWithItsFix) {
  using Meanwhile = std::function<void(QtNotifyIcons&, NOTIFYICONDATA&)>;
  const Meanwhile nothing = [](QtNotifyIcons&, NOTIFYICONDATA&) {};
  struct Case {
    const char* desktop;
    Meanwhile meanwhile;
    const char* told;  // a part of the line; null: nothing is said
  };
  const Case cases[] = {
      {"ubuntu:GNOME", nothing, "on GNOME the AppIndicator extension gives it one"},
      {"sway", nothing, "a StatusNotifier host or a system tray gives it one"},
      {"GNOME",
       [this](QtNotifyIcons& fresh, NOTIFYICONDATA&) {
         host = true;
         fresh.HostsMayHaveChanged();
       },
       nullptr},
      {"GNOME",
       [this](QtNotifyIcons& fresh, NOTIFYICONDATA&) {
         tray = true;
         fresh.TrayMayHaveChanged();
       },
       nullptr},
      {"GNOME",
       [](QtNotifyIcons& fresh, NOTIFYICONDATA& data) { fresh.ShellNotifyIcon(NIM_DELETE, &data); },
       nullptr},
  };
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
  for (const Case& c : cases) {
    tray = false;
    host = false;
    QtNotifyIcons fresh(
        handles, {}, [this] { return tray; }, [this] { return host; });
    QStringList told;
    fresh.TellWith([&told](const QString& line) { told << line; }, 50);
    qputenv("XDG_CURRENT_DESKTOP", c.desktop);
    NOTIFYICONDATA data = NotifyIconRecord(7, first, "tip");
    fresh.ShellNotifyIcon(NIM_ADD, &data);
    c.meanwhile(fresh, data);
    QTest::qWait(200);
    if (!c.told) {
      EXPECT_TRUE(told.isEmpty()) << c.desktop << ": " << told.join(" | ").toStdString();
      continue;
    }
    fresh.ShellNotifyIcon(NIM_DELETE, &data);
    fresh.ShellNotifyIcon(NIM_ADD, &data);
    QTest::qWait(200);
    ASSERT_EQ(told.size(), 1) << c.desktop << ": " << told.join(" | ").toStdString();
    EXPECT_TRUE(told[0].contains(c.told)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("the icon shows as soon as one comes")) << told[0].toStdString();
  }
  qputenv("XDG_CURRENT_DESKTOP", desktop);
}

// Asking is dear on a desktop session: the answer is kept until the tray may have come or gone.
TEST_F(QtNotifyIconsTest, WhetherATrayIsThereIsAskedAgainOnlyAfterAChange) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "tip");
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_ADD, &data), 1);
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &data), 1);
  // Two calls, one question.
  EXPECT_EQ(trayAsked, 1);
  tray = false;
  icons.TrayMayHaveChanged();
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &data), 0);
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &data), 0);
  // A "no" is kept as well: the two failed calls cost one question between them.
  EXPECT_EQ(trayAsked, 2);
  tray = true;
  icons.TrayMayHaveChanged();
  // The icon added before the tray went is still known when it is back, so its removal succeeds.
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_DELETE, &data), 1);
  EXPECT_EQ(trayAsked, 3);
}

// A new tooltip waits until the tray is about to show it; what lies past the NUL does not count
// as a change.
TEST_F(QtNotifyIconsTest, ANewTooltipGoesToQtWhenItIsAboutToShow) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "one");
  icons.ShellNotifyIcon(NIM_ADD, &data);
  QSystemTrayIcon* icon = icons.Find(7, 1);
  EXPECT_EQ(icon->toolTip(), "one") << "added";
  std::memcpy(data.szTip, "two", 4);
  icons.ShellNotifyIcon(NIM_MODIFY, &data);
  EXPECT_EQ(icon->toolTip(), "one");
  EXPECT_EQ(Shown(icon), "two");
  // Exactly 8 bytes: "two", its NUL and four letters after it.
  std::memcpy(data.szTip, "two\0junk", 8);
  icons.ShellNotifyIcon(NIM_MODIFY, &data);
  EXPECT_EQ(icon->toolTip(), "two");
}

// While the icon's tooltip is open on screen it follows every new text; once it has closed, a new
// text waits for the next ask again.
TEST_F(QtNotifyIconsTest, AnOpenTooltipFollowsTheText) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "one");
  icons.ShellNotifyIcon(NIM_ADD, &data);
  QSystemTrayIcon* icon = icons.Find(7, 1);
  ASSERT_EQ(Shown(icon), "one");
  QToolTip::showText(QPoint(10, 10), icon->toolTip());  // as the tray does after asking
  ASSERT_TRUE(QToolTip::isVisible());
  std::memcpy(data.szTip, "two", 4);
  icons.ShellNotifyIcon(NIM_MODIFY, &data);
  EXPECT_EQ(icon->toolTip(), "two") << "open";
  QToolTip::hideText();
  QTest::qWait(400);  // hiding fades out
  ASSERT_FALSE(QToolTip::isVisible());
  std::memcpy(data.szTip, "six", 4);
  icons.ShellNotifyIcon(NIM_MODIFY, &data);
  std::memcpy(data.szTip, "ten", 4);
  icons.ShellNotifyIcon(NIM_MODIFY, &data);
  EXPECT_EQ(icon->toolTip(), "two") << "closed";
  EXPECT_EQ(Shown(icon), "ten");
}

// A host that comes takes the icon over from Qt's tray with its current picture and tooltip, and
// one that goes hands it back; a host fetches the tooltip itself, so it is up to date at once.
TEST_F(QtNotifyIconsTest, IconsMoveBetweenTrayAndHostAsHostsComeAndGo) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "one");
  icons.ShellNotifyIcon(NIM_ADD, &data);
  ASSERT_NE(icons.Find(7, 1), nullptr);
  EXPECT_EQ(icons.FindItem(7, 1), nullptr);
  data.hIcon = second;
  std::memcpy(data.szTip, "two", 4);
  icons.ShellNotifyIcon(NIM_MODIFY, &data);

  host = true;
  icons.HostsMayHaveChanged();
  EXPECT_EQ(icons.Find(7, 1), nullptr) << "Qt's icon left";
  QtStatusNotifierItem* item = icons.FindItem(7, 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ToolTip().title, "two");
  ASSERT_EQ(item->IconPixmap().size(), 1);
  EXPECT_EQ(item->IconPixmap()[0].width, 16) << "the second picture";
  std::memcpy(data.szTip, "three\r\nfour", 12);
  data.hIcon = first;
  icons.ShellNotifyIcon(NIM_MODIFY, &data);
  EXPECT_EQ(item->ToolTip().title, "three\nfour");
  EXPECT_EQ(item->IconPixmap()[0].width, 32);
  icons.HostsMayHaveChanged();
  EXPECT_EQ(icons.FindItem(7, 1), item) << "no change, no new item";
  EXPECT_FALSE(item->HasMenu());
  menuHost = true;  // GNOME's extension took the watcher over
  icons.HostsMayHaveChanged();
  item = icons.FindItem(7, 1);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->HasMenu());
  EXPECT_EQ(item->ToolTip().title, "three\nfour");
  EXPECT_EQ(item->IconPixmap()[0].width, 32);
  menuHost = false;

  host = false;
  icons.HostsMayHaveChanged();
  EXPECT_EQ(icons.FindItem(7, 1), nullptr);
  QSystemTrayIcon* icon = icons.Find(7, 1);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->toolTip(), "three\nfour");
  EXPECT_EQ(icon->icon().cacheKey(), handles.Find(first)->cacheKey());
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_DELETE, &data), 1);
}

TEST_F(QtNotifyIconsTest, TooltipTextEndsAtItsNulOrTheField) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "");
  // No NUL in the whole field, so reading has to stop at its 64 bytes.
  std::memset(data.szTip, 'a', sizeof data.szTip);
  EXPECT_EQ(QtTrayIcon::TipText(data.szTip, sizeof data.szTip), QString(64, 'a'));
  // The literal is split because the "e" would otherwise be read as a further digit of \x9F. Seven
  // bytes of UTF-8, the NUL and "xyz" make 11; the rest of the field still holds the letter a.
  std::memcpy(data.szTip,
              "Gr\xC3\xBC\xC3\x9F"
              "e\0xyz",
              11);
  EXPECT_EQ(QtTrayIcon::TipText(data.szTip, sizeof data.szTip), QString::fromUtf8("Grüße"));
}

// An X11 tray reports clicks; a StatusNotifier host calls the item's methods, and its
// activation is the double click.
TEST_F(QtNotifyIconsTest, ActivationsBecomeMouseMessages) {
  using R = QSystemTrayIcon::ActivationReason;
  struct Case {
    R reason;
    bool host;
    std::vector<uint32_t> messages;
  };
  // In the host rows the reason merely picks the method called on the item: Activate, ContextMenu,
  // SecondaryActivate or, for Unknown, Scroll, which sends nothing. Trigger shows the difference:
  // a press and a release from a tray, a double click from a host.
  const Case cases[] = {
      {R::Trigger, false, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {R::DoubleClick, false, {WM_LBUTTONDBLCLK}},
      {R::Context, false, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {R::MiddleClick, false, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
      {R::Unknown, false, {}},
      {R::Trigger, true, {WM_LBUTTONDBLCLK}},
      {R::Context, true, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {R::MiddleClick, true, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
      {R::Unknown, true, {}},
  };
  for (const Case& c : cases) {
    host = c.host;
    // No icon exists at this point, so the change decides where the next one is added.
    icons.HostsMayHaveChanged();
    NOTIFYICONDATA data = NotifyIconRecord(7, first, "tip");
    icons.ShellNotifyIcon(NIM_ADD, &data);
    messages.clear();
    // The item is declared in the condition of the second branch and stays in scope for the
    // branches after it.
    if (!c.host) {
      emit icons.Find(7, 1)->activated(c.reason);
    } else if (QtStatusNotifierItem* item = icons.FindItem(7, 1); c.reason == R::Trigger) {
      item->Activate(3, 4);
    } else if (c.reason == R::Context) {
      item->ContextMenu(3, 4);
    } else if (c.reason == R::MiddleClick) {
      item->SecondaryActivate(3, 4);
    } else {
      item->Scroll(120, "vertical");
    }
    std::vector<uint32_t> got;
    for (auto& [hWnd, m] : messages) {
      EXPECT_EQ(hWnd, 7);
      got.push_back(m);
    }
    EXPECT_EQ(got, c.messages) << c.reason << " host " << c.host;
    // Without the removal the next case could not add its icon, since window and id are the same.
    icons.ShellNotifyIcon(NIM_DELETE, &data);
  }
}

TEST_F(QtNotifyIconsTest, OnlyAMouseMoveCallbackIsDelivered) {
  NOTIFYICONDATA data = NotifyIconRecord(7, first, "tip");
  // The double click that gives WM_LBUTTONDBLCLK elsewhere must give nothing under another
  // callback message.
  data.uCallbackMessage = 0x400;
  icons.ShellNotifyIcon(NIM_ADD, &data);
  emit icons.Find(7, 1)->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(messages.empty());
}

// Through the run time: the icon's double click reaches the form of the record as a mouse move
// of the window itself, x = 515 pixels in twips.
TEST(QtNotifyIconRuntimeTest, DoubleClickReachesTheFormAs515) {
  auto runtime = MakeRuntime();
  RecordingSink sink;
  auto form = runtime->CreateForm(SmallLayout(), sink);
  ShellNotifyIconFn shell = runtime->NotifyIconFunction();
  // Handle 0 is allowed here: an icon without a picture is still added and found.
  NOTIFYICONDATA data = NotifyIconRecord(form->hWnd(), 0, "Bytes received: ");
  shell(NIM_ADD, &data);
  QSystemTrayIcon* icon = runtime->NotifyIcons().Find(form->hWnd(), 1);
  ASSERT_NE(icon, nullptr);
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  // No event loop runs in between; the event is recorded by the time the signal returns.
  ASSERT_EQ(sink.events.size(), 1u);
  const RecordedEvent& e = sink.events[0];
  EXPECT_EQ(e.source, "Main");
  EXPECT_EQ(e.event, FormEvent::MouseMove);
  EXPECT_EQ(e.args.Button, 0);
  EXPECT_EQ(e.args.Shift, 0);
  // The message number travels as the x position: WM_LBUTTONDBLCLK is 0x203 = 515, which makes
  // 7725 twips at 15 to the pixel.
  EXPECT_EQ(e.args.X, 515 * runtime->ScreenInfo().TwipsPerPixelX());
  EXPECT_EQ(e.args.Y, 0);
  // Gone with the run time's end.
  runtime->End();
  // The form still exists, so it is End() that removed the icon and not the end of its window.
  EXPECT_EQ(runtime->NotifyIcons().Find(form->hWnd(), 1), nullptr);
}

}  // namespace
