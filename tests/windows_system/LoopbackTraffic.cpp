/*
 * Makes a known amount of loopback traffic by passing datagrams between two sockets of its own,
 * one at a time, and stops at the first call that fails.
 */
#include "support/LoopbackTraffic.h"

#include <vector>

#include "windows/Win32.h"
// after <windows.h>, which WIN32_LEAN_AND_MEAN keeps from including the older winsock.h
#include <winsock2.h>

namespace {

// One socket, closed with the object.
struct Socket {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ~Socket() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
};

}  // namespace

bool SendLoopbackTraffic(uint32_t bytes) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  bool ok = false;
  {
    // The inner scope closes both sockets before WSACleanup ends Winsock.
    Socket receiver, sender;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (receiver.s != INVALID_SOCKET && sender.s != INVALID_SOCKET &&
        bind(receiver.s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(receiver.s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      std::vector<char> datagram(1000, 'w');
      ok = true;
      // Whole datagrams only: 1500 bytes go out as two, 2000 in all.
      for (uint32_t sent = 0; ok && sent < bytes; sent += 1000) {
        ok = sendto(sender.s, datagram.data(), 1000, 0, reinterpret_cast<sockaddr*>(&address),
                    sizeof address) == 1000 &&
             recv(receiver.s, datagram.data(), 1000, 0) == 1000;
      }
    }
  }
  WSACleanup();
  return ok;
}
