/*
 * Calls the run time's window position function on a shown form and checks the result three ways:
 * the flags of the native window, the Qt geometry in pixels and the form's rectangle in twips. The
 * steps build on each other, since each call starts from the position and size the last one left.
 */
#include <gtest/gtest.h>

#include <QWindow>

#include "qt/forms/QtForm.h"
#include "qt/forms/QtFormWindow.h"
#include "support/QtTestSupport.h"

namespace {

using namespace WindowPos;

TEST(QtWindowPosTest, TopmostSetAndClearedOnTheLiveWindow) {
  auto runtime = MakeRuntime();
  RecordingSink sink;
  auto form = runtime->CreateForm(SmallLayout(), sink);
  auto& window = static_cast<QtForm&>(*form).Window();
  form->Show();
  QWindow* handle = window.windowHandle();
  const WId id = window.winId();
  const QRect geometry = window.frameGeometry();
  SetWindowPosFn setWindowPos = runtime->WindowPosFunction();

  EXPECT_EQ(setWindowPos(form->hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 1);
  EXPECT_TRUE(handle->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(setWindowPos(form->hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 1);
  EXPECT_FALSE(handle->flags() & Qt::WindowStaysOnTopHint);

  // Changing flags through QWidget::setWindowFlags would hide the window, so visibility, handle
  // and id are compared with those from before.
  EXPECT_TRUE(form->Visible()) << "never hidden";
  EXPECT_EQ(window.windowHandle(), handle) << "never re-created";
  EXPECT_EQ(window.winId(), id);
  EXPECT_EQ(window.frameGeometry(), geometry);
  EXPECT_EQ(form->Rect(), (TwipsRect{1500, 750, 3000, 1500}));

  EXPECT_EQ(setWindowPos(form->hWnd() + 1, HWND_TOPMOST, 0, 0, 0, 0, 3), 0) << "no such window";

  // Without the flags the outer rectangle is set, in pixels: the client area is that less the
  // Windows frame, and the offscreen platform's 2-pixel frame ends where it ends.
  EXPECT_EQ(setWindowPos(form->hWnd(), HWND_NOTOPMOST, 30, 40, 0, 0, SWP_NOSIZE), 1);
  // The outer 200 x 100 loses 6 in width and 22 in height. The client area ends at 34 + 194 = 228,
  // and 2 pixels of frame reach 30 + 200 = 230.
  EXPECT_EQ(window.geometry(), QRect(34, 60, 194, 78));
  EXPECT_EQ(form->Rect(), (TwipsRect{450, 600, 3000, 1500}));
  EXPECT_EQ(setWindowPos(form->hWnd(), HWND_NOTOPMOST, 0, 0, 150, 90, SWP_NOMOVE), 1);
  // 150 - 6 = 144 and 90 - 22 = 68; the position stays because of SWP_NOMOVE.
  EXPECT_EQ(window.geometry(), QRect(34, 60, 144, 68));
  EXPECT_EQ(form->Rect(), (TwipsRect{450, 600, 2250, 1350}));
}

}  // namespace
