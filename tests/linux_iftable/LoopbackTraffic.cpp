#include "support/LoopbackTraffic.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// One socket, closed with the object.
struct Socket {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ~Socket() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool SendLoopbackTraffic(uint32_t bytes) {
  Socket receiver, sender;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed port lets bind pick a free one, and getsockname writes it back into address, where
  // sendto needs it.
  if (receiver.fd < 0 || sender.fd < 0 ||
      bind(receiver.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(receiver.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return false;
  std::vector<char> datagram(1000, 'w');
  // Only whole datagrams are sent: 2500 bytes take three, 3000 in all, and 0 sends none.
  for (uint32_t sent = 0; sent < bytes; sent += 1000) {
    if (sendto(sender.fd, datagram.data(), 1000, 0, reinterpret_cast<sockaddr*>(&address),
               sizeof address) != 1000 ||
        recv(receiver.fd, datagram.data(), 1000, 0) != 1000)
      return false;
  }
  return true;
}
