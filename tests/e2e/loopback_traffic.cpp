// loopback_traffic SECONDS [BYTES_PER_SECOND]: sends UDP datagrams to 127.0.0.1 for SECONDS,
// so that the loopback interface counts bytes received and sent. Traffic never leaves loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: loopback_traffic SECONDS [BYTES_PER_SECOND]\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const long rate = argc > 2 ? std::atol(argv[2]) : 200000;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return 1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);  // discard
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  static char payload[1000];
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::duration<double>(seconds);
  const long perTick = rate / 20;  // 50 ms ticks
  while (clock::now() < end) {
    for (long sent = 0; sent < perTick; sent += sizeof payload)
      sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  close(fd);
  return 0;
}
