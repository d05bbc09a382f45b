#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

// A TCP connection over 127.0.0.1 that carries `bytes` as fast as it goes, in two threads.
class LoopbackStream {
 public:
  explicit LoopbackStream(uint64_t bytes) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      throw std::runtime_error("no loopback listener");
    receiver_ = std::thread([this] { Receive(); });
    sender_ = std::thread([this, at, bytes] { Send(at, bytes); });
  }
  ~LoopbackStream() {
    Join();
    close(listener_);
  }
  void Join() {
    if (sender_.joinable()) sender_.join();
    if (receiver_.joinable()) receiver_.join();
  }

  std::atomic<uint64_t> received{0};
  std::atomic<bool> done{false};
  std::atomic<int> sendError{0};  // the errno that ended the sending early, or 0

 private:
  void Send(sockaddr_in to, uint64_t bytes) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::vector<char> chunk(1 << 20, 'w');
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) sendError = errno;
    for (uint64_t sent = 0; sendError == 0 && sent < bytes;) {
      ssize_t n = send(s, chunk.data(), std::min<uint64_t>(chunk.size(), bytes - sent), 0);
      if (n <= 0) sendError = n < 0 ? errno : EPIPE;
      sent += n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    close(s);
  }
  void Receive() {
    int s = accept(listener_, nullptr, nullptr);
    std::vector<char> chunk(1 << 20);
    for (ssize_t n; (n = recv(s, chunk.data(), chunk.size(), 0)) > 0;)
      received += static_cast<uint64_t>(n);
    close(s);
    done = true;
  }

  int listener_;
  std::thread sender_, receiver_;
};
