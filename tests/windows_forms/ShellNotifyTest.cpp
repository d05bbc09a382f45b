// No <windows.h> here: the record is the platform's NOTIFYICONDATA. What the shell receives is
// read back at the native layout's offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/NotifyIcon.h"
#include "support/NotifyIconRecord.h"
#include "windows/forms/ShellNotify.h"
#include "windows/forms/Win32NotifyIcons.h"

namespace {

using namespace NotifyIcon;

// The bytes are copied during the call, since the sender's record may be gone afterwards; pointer
// serves only to compare addresses.
struct Received {
  unsigned long message;
  const void* pointer;
  std::vector<uint8_t> bytes;  // cbSize bytes of what the shell was given
};
// Shared by the file because the shell callback is a plain function with no context argument;
// tests clear it again before the calls they want to count.
std::vector<Received> calls;

int __stdcall RecordingShell(unsigned long dwMessage, void* lpData) {
  uint32_t size = 0;
  // The record's first field, cbSize, tells how many bytes to copy, so the sender must have set it
  // to the size of what it passes.
  std::memcpy(&size, lpData, sizeof size);
  const auto* bytes = static_cast<const uint8_t*>(lpData);
  calls.push_back({dwMessage, lpData, std::vector<uint8_t>(bytes, bytes + size)});
  return 1;
}

// Copies the value out, so the offset need not be aligned for T. There is no bounds check: offset
// plus the size of T must lie within bytes.
template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

class ShellNotifyTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
};

// The native NOTIFYICONDATAA of the first version: 32-bit fields and pointer-sized handles,
// aligned to their size.
struct NativeLayout {
  size_t hWnd, uID, uFlags, uCallbackMessage, hIcon, szTip, size;
};
// With 8-byte handles, 4 bytes of padding follow cbSize and another 4 follow uCallbackMessage at
// 24, putting hIcon at 32. The 64-byte tip from 40 ends at 104. With 4-byte handles nothing is
// padded: 24 + 64 = 88.
constexpr NativeLayout kNative = sizeof(void*) == 8 ? NativeLayout{8, 16, 20, 24, 32, 40, 104}
                                                    : NativeLayout{4, 8, 12, 16, 20, 24, 88};

TEST_F(ShellNotifyTest, RecordReachesTheShellInItsNativeLayout) {
  // Handles with the top bit set: 64-bit Windows sign-extends them.
  const NOTIFYICONDATA data =
      NotifyIconRecord(-0x7FFE0000, -0x12340, "Bytes received: 1\r\nBytes sent: 2");
  ASSERT_EQ(ShellNotify::Send(NIM_ADD, &data, RecordingShell), 1);
  ASSERT_EQ(calls.size(), 1u);
  const std::vector<uint8_t>& got = calls[0].bytes;
  EXPECT_EQ(calls[0].message, NIM_ADD);
  // Stops the test on a short record, because the reads below reach its very last byte.
  ASSERT_EQ(got.size(), kNative.size);
  EXPECT_EQ(ShellNotify::NativeSize(), kNative.size);
  // As 32 bits this handle is 0x80020000; on 64-bit it must arrive as 0xFFFFFFFF80020000. Zero
  // extension would give a positive number and fail.
  EXPECT_EQ(At<intptr_t>(got, kNative.hWnd), intptr_t{-0x7FFE0000});
  EXPECT_EQ(At<uint32_t>(got, kNative.uID), 1u);
  EXPECT_EQ(At<uint32_t>(got, kNative.uFlags), 7u);
  EXPECT_EQ(At<uint32_t>(got, kNative.uCallbackMessage), 512u);
  EXPECT_EQ(At<intptr_t>(got, kNative.hIcon), intptr_t{-0x12340});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data() + kNative.szTip)),
            "Bytes received: 1\r\nBytes sent: 2");
  EXPECT_EQ(std::memcmp(got.data() + kNative.szTip, data.szTip, 64), 0)
      << "the tip goes whole, spaces after its NUL included";
  if (sizeof(void*) == 4) {
    EXPECT_EQ(calls[0].pointer, &data) << "32-bit: the record as it is";
  }
}

TEST_F(ShellNotifyTest, IconsComeBackInTheirLatestStateAndGoWhenDeleted) {
  Win32NotifyIcons icons(RecordingShell);
  ShellNotifyIconFn shell = icons.Function();
  NOTIFYICONDATA first = NotifyIconRecord(0x10010, 0x2004, "first");
  NOTIFYICONDATA other = NotifyIconRecord(0x10010, 0x2001, "other");
  // NotifyIconRecord gives uID 1, and both records name the same window, so the ID alone makes
  // this a second icon.
  other.uID = 2;
  shell(NIM_ADD, &first);
  shell(NIM_ADD, &other);
  NOTIFYICONDATA change = NotifyIconRecord(0x10010, 0x2002, "changed");
  // Without NIF_TIP the text "changed" must be ignored. The remembered state is then picture
  // 0x2002 with the tip "first".
  change.uFlags = NIF_ICON;  // only the picture
  shell(NIM_MODIFY, &change);
  shell(NIM_DELETE, &other);
  calls.clear();

  icons.AddAgain();
  ASSERT_EQ(calls.size(), 1u) << "only the icon not deleted comes back";
  EXPECT_EQ(calls[0].message, NIM_ADD);
  EXPECT_EQ(At<intptr_t>(calls[0].bytes, kNative.hIcon), 0x2002) << "the picture last set";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(calls[0].bytes.data() + kNative.szTip)),
            "first")
      << "the tip was not part of the change";

  calls.clear();
  icons.RemoveAll();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message, NIM_DELETE);
  calls.clear();
  // RemoveAll must also forget the icons; otherwise this would bring the deleted one back.
  icons.AddAgain();
  EXPECT_TRUE(calls.empty());
}

TEST_F(ShellNotifyTest, ModificationsTellTheShellOnlyWhatChanged) {
  Win32NotifyIcons icons(RecordingShell);
  NOTIFYICONDATA data = NotifyIconRecord(0x10010, 0x2004, "Bytes received: 1");
  icons.ShellNotifyIcon(NIM_ADD, &data);
  // Each step is compared with the state left by the one before, starting from picture 0x2004 and
  // "Bytes received: 1", so their order matters.
  struct Step {
    int32_t hIcon;
    const char* tip;
    size_t calls;    // calls that reach the shell
    uint32_t flags;  // of the one that does
  } steps[] = {
      {0x2004, "Bytes received: 2", 1, NIF_TIP},   // the picture as before
      {0x2001, "Bytes received: 2", 1, NIF_ICON},  // the tip as before
      {0x2001, "Bytes received: 2", 0, 0},         // nothing new: not sent at all
      {0x2002, "Bytes received: 3", 1, NIF_ICON | NIF_TIP},
  };
  for (const Step& step : steps) {
    calls.clear();
    NOTIFYICONDATA change = NotifyIconRecord(0x10010, step.hIcon, step.tip);
    // A change that is not sent still reports success to the caller.
    EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, &change), 1) << step.tip;
    ASSERT_EQ(calls.size(), step.calls) << std::hex << step.hIcon << " " << step.tip;
    // With nothing recorded there is no calls[0] to look at.
    if (step.calls == 0) continue;
    // The record comes with all three flags, 7, and is cut down to what differs: in the first step
    // only NIF_TIP, 4, remains.
    EXPECT_EQ(At<uint32_t>(calls[0].bytes, kNative.uFlags), step.flags)
        << std::hex << step.hIcon << " " << step.tip;
    // The picture field holds the current handle even when NIF_ICON is not among the flags.
    EXPECT_EQ(At<intptr_t>(calls[0].bytes, kNative.hIcon), step.hIcon);
  }
}

// A notification area that is not there yet refuses the icon; it gets it once it announces
// itself.
bool shellThere = false;
// A refused call is not recorded, so calls holds only what got through.
int __stdcall LateShell(unsigned long dwMessage, void* lpData) {
  return shellThere ? RecordingShell(dwMessage, lpData) : 0;
}

TEST_F(ShellNotifyTest, IconRefusedByAMissingNotificationAreaIsAddedWhenItComes) {
  Win32NotifyIcons icons(LateShell);
  NOTIFYICONDATA data = NotifyIconRecord(0x10010, 0x2004, "tip");
  // SetUp does not reset this flag, so the test sets it before the first call.
  shellThere = false;
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_ADD, &data), 0);
  // A null record gives 0 and must leave the remembered icon alone, since AddAgain still has to
  // find it.
  EXPECT_EQ(icons.ShellNotifyIcon(NIM_MODIFY, nullptr), 0);
  shellThere = true;
  icons.AddAgain();
  ASSERT_EQ(calls.size(), 1u);
  // The icon was never accepted, so it has to arrive as an add, although the earlier NIM_ADD
  // returned 0.
  EXPECT_EQ(calls[0].message, NIM_ADD);
}

}  // namespace
