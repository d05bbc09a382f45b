// winprobe: what the end-to-end tests ask the Wine session, as a Windows program of it.
//   winprobe state TITLE      "visible topmost front foreground left top right bottom" of the
//                             top-level window TITLE (front: no other visible window that is not
//                             topmost stands above it), or "none"
//   winprobe client TITLE     the screen position of TITLE's client area: "x y"
//   winprobe close TITLE      asks TITLE to close (WM_CLOSE), as the system does
//   winprobe traffic SECONDS  sends UDP datagrams to 127.0.0.1 for that long
//   winprobe drop-icon TITLE  makes the notification area forget icon 1 of the window TITLE
//   winprobe taskbar-created  announces a new notification area, as Explorer does
//   winprobe box-text TITLE   the text of the message box TITLE, or "none"
//   winprobe work-area        the primary monitor's work area: "left top right bottom"
//   winprobe add-card NUMBER SERVICE DESCRIPTION PNP
//                             a network card NUMBER and its connection key, with the instance
//                             PNP and its system icon on (ShowIcon 1), and no name
//   winprobe remove-card NUMBER SERVICE
//                             takes them away again
//   winprobe show-icon SERVICE
//                             the ShowIcon value of SERVICE's connection, or "none"
//   winprobe copy FROM TO     copies a file, and
//   winprobe remove PATH      removes one, both as a program of this bitness sees the system
#include <winsock2.h>
// After it:
#include <windows.h>
// After it:
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND Named(const char* title) {
  return FindWindowA(nullptr, title);
}

bool Topmost(HWND window) {
  return GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST;
}

// Top-level windows come top first.
bool Front(HWND window) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == window) return true;
    if (IsWindowVisible(w) && !Topmost(w)) return false;
  }
  return false;
}

int State(const char* title) {
  HWND window = Named(title);
  if (!window) {
    std::puts("none");
    return 0;
  }
  RECT r;
  GetWindowRect(window, &r);
  std::printf("%d %d %d %d %ld %ld %ld %ld\n", IsWindowVisible(window) ? 1 : 0,
              Topmost(window) ? 1 : 0, Front(window) ? 1 : 0,
              GetForegroundWindow() == window ? 1 : 0, r.left, r.top, r.right, r.bottom);
  return 0;
}

int Client(const char* title) {
  HWND window = Named(title);
  if (!window) return 1;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("%ld %ld\n", origin.x, origin.y);
  return 0;
}

int Close(const char* title) {
  HWND window = Named(title);
  return window && PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

int Traffic(int seconds) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);  // discard
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char payload[1000] = {};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    sendto(s, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    Sleep(5);
  }
  closesocket(s);
  WSACleanup();
  return 0;
}

int DropIcon(const char* title) {
  HWND window = Named(title);
  if (!window) return 1;
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window;
  data.uID = 1;
  return Shell_NotifyIconA(NIM_DELETE, &data) ? 0 : 1;
}

int TaskbarCreated() {
  return SendNotifyMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0) ? 0 : 1;
}

// A message box shows its text in a static control of the identifier 0xFFFF.
int BoxText(const char* title) {
  HWND box = Named(title);
  char text[4096] = "";
  if (!box || !GetDlgItemTextA(box, 0xFFFF, text, sizeof text)) {
    std::puts("none");
    return 1;
  }
  std::puts(text);
  return 0;
}

int WorkArea() {
  RECT area{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return 1;
  std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right, area.bottom);
  return 0;
}

constexpr const char* kCards = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\";
constexpr const char* kClass =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";

std::string ConnectionKey(const std::string& service) {
  return kClass + service + "\\Connection";
}

bool SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Wine keeps the card list volatile, and a subkey of a volatile key must be volatile too.
int AddCard(const char* number, const char* service, const char* description, const char* pnp) {
  HKEY card = nullptr, connection = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kCards) + number).c_str(), 0, nullptr,
                      REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &card,
                      nullptr) != ERROR_SUCCESS)
    return 1;
  bool ok = SetText(card, "ServiceName", service) && SetText(card, "Description", description);
  RegCloseKey(card);
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, ConnectionKey(service).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &connection,
                      nullptr) != ERROR_SUCCESS)
    return 1;
  const DWORD one = 1;
  ok = ok && SetText(connection, "PnpInstanceID", pnp) &&
       RegSetValueExA(connection, "ShowIcon", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                      sizeof one) == ERROR_SUCCESS;
  RegCloseKey(connection);
  return ok ? 0 : 1;
}

int RemoveCard(const char* number, const char* service) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, ConnectionKey(service).c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kClass + std::string(service)).c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kCards) + number).c_str());
  return 0;
}

int ShowIcon(const char* service) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, ConnectionKey(service).c_str(), "ShowIcon", RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS) {
    std::puts("none");
    return 1;
  }
  std::printf("%lu\n", static_cast<unsigned long>(value));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "state" && argc == 3) return State(argv[2]);
  if (command == "client" && argc == 3) return Client(argv[2]);
  if (command == "close" && argc == 3) return Close(argv[2]);
  if (command == "traffic" && argc == 3) return Traffic(std::atoi(argv[2]));
  if (command == "drop-icon" && argc == 3) return DropIcon(argv[2]);
  if (command == "taskbar-created" && argc == 2) return TaskbarCreated();
  if (command == "box-text" && argc == 3) return BoxText(argv[2]);
  if (command == "work-area" && argc == 2) return WorkArea();
  if (command == "add-card" && argc == 6) return AddCard(argv[2], argv[3], argv[4], argv[5]);
  if (command == "remove-card" && argc == 4) return RemoveCard(argv[2], argv[3]);
  if (command == "show-icon" && argc == 3) return ShowIcon(argv[2]);
  if (command == "copy" && argc == 4) return CopyFileA(argv[2], argv[3], FALSE) ? 0 : 1;
  if (command == "remove" && argc == 3) return DeleteFileA(argv[2]) ? 0 : 1;
  std::fputs(
      "usage: winprobe state|client|close|drop-icon|box-text TITLE | traffic SECONDS | "
      "taskbar-created | add-card NUMBER SERVICE DESCRIPTION PNP | remove-card NUMBER SERVICE | "
      "show-icon SERVICE | copy FROM TO | remove PATH | work-area\n",
      stderr);
  return 2;
}
