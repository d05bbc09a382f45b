#include "linux/iftable/NetlinkSocket.h"

#include <errno.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The kernel fills a dump datagram up to the largest of: one page's worth less its own overhead,
// the largest message of the dump, and the largest receive seen. 7.5 KiB is more than the first
// with 4 KiB pages and, with the kernel's overhead added, still one 8 KiB allocation.
constexpr size_t kCompactBytesSmallPages = 7680;
constexpr size_t kCompactBytes = 8192;
// Link notifications arrive in bursts (a thousand links added at once); dropped ones are
// recovered by a full dump, but a larger queue makes that rare.
constexpr int kNotificationQueueBytes = 4 * 1024 * 1024;
// A datagram larger than this is a broken reply rather than a link with very many attributes.
constexpr size_t kMaxReceiveBytes = 4 * 1024 * 1024;

void SetOption(int fd, int option, const void* value, socklen_t size) {
  (void)setsockopt(fd, SOL_SOCKET, option, value, size);  // best effort: defaults work too
}

}  // namespace

int KernelSocket(int domain, int type, int protocol) {
  return socket(domain, type, protocol);
}

std::unique_ptr<NetlinkSocket> NetlinkSocket::Open(const SocketFactory& factory, uint32_t groups,
                                                   size_t receiveBytes) {
  int fd = factory(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return nullptr;
  std::unique_ptr<NetlinkSocket> socket(new NetlinkSocket(fd, receiveBytes));
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = groups;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return nullptr;
  if (groups != 0) {
    SetOption(fd, SO_RCVBUFFORCE, &kNotificationQueueBytes, sizeof kNotificationQueueBytes);
    SetOption(fd, SO_RCVBUF, &kNotificationQueueBytes, sizeof kNotificationQueueBytes);
  }
  return socket;
}

std::unique_ptr<NetlinkSocket> NetlinkSocket::Adopt(int fd, size_t receiveBytes) {
  return std::unique_ptr<NetlinkSocket>(new NetlinkSocket(fd, receiveBytes));
}

NetlinkSocket::NetlinkSocket(int fd, size_t receiveBytes)
    : fd_(fd), buffer_((receiveBytes + sizeof(uint64_t) - 1) / sizeof(uint64_t)) {
  // The kernel answers at once, unless it waits for its link lock; a socket that does not
  // answer at all must not keep the reader's thread for ever.
  timeval timeout{1, 0};
  SetOption(fd, SO_RCVTIMEO, &timeout, sizeof timeout);
}

void NetlinkSocket::Grow(size_t bytes) {
  bytes = std::min(bytes, kMaxReceiveBytes);
  if (bytes > ReceiveBytes()) buffer_.resize((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t));
}

size_t NetlinkSocket::CompactReceiveBytes() {
  static const size_t bytes =
      sysconf(_SC_PAGESIZE) <= 4096 ? kCompactBytesSmallPages : kCompactBytes;
  return bytes;
}

NetlinkSocket::~NetlinkSocket() {
  close(fd_);
}

long NetlinkSocket::Receive(int flags, bool& truncated) {
  iovec io{buffer_.data(), buffer_.size() * sizeof(uint64_t)};
  sockaddr_nl from{};
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  long n;
  // With MSG_TRUNC the length is the datagram's own, even where the buffer was too small.
  do n = recvmsg(fd_, &msg, flags | MSG_TRUNC);
  while (n < 0 && errno == EINTR);
  truncated = n >= 0 && (msg.msg_flags & MSG_TRUNC) != 0;
  if (truncated) Grow(static_cast<size_t>(n));
  if (truncated) n = static_cast<long>(io.iov_len);
  // Only the kernel (port 0) speaks for the kernel.
  if (n >= 0 && msg.msg_namelen >= sizeof from && from.nl_pid != 0) n = 0;
  return n;
}

bool NetlinkSocket::ForEachMessage(
    std::span<const uint8_t> bytes,
    const std::function<bool(uint16_t, uint16_t, uint32_t, std::span<const uint8_t>)>& fn) {
  size_t at = 0;
  while (at < bytes.size()) {
    nlmsghdr header;
    if (bytes.size() - at < sizeof header) return false;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > bytes.size() - at) return false;
    auto payload = bytes.subspan(at + NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
    if (!fn(header.nlmsg_type, header.nlmsg_flags, header.nlmsg_seq, payload)) return true;
    at += std::min<size_t>(NLMSG_ALIGN(header.nlmsg_len), bytes.size() - at);
  }
  return true;
}

NetlinkSocket::DumpResult NetlinkSocket::Dump(uint16_t type, std::span<const uint8_t> header,
                                              const MessageFn& onMessage, bool& interrupted) {
  interrupted = false;
  const uint32_t seq = Send(type, NLM_F_DUMP, header);
  if (seq == 0) return Fail(DumpResult::Failed, errno);
  return Exchange(seq, [&](uint16_t msgType, uint16_t flags, auto payload) {
    if (flags & NLM_F_DUMP_INTR) interrupted = true;
    if (msgType == NLMSG_DONE) return std::optional(DoneResult(payload));
    if (msgType == NLMSG_ERROR) return std::optional(ErrorResult(payload));
    if (msgType == NLMSG_OVERRUN) return std::optional(Fail(DumpResult::Failed, ENOBUFS));
    if (msgType >= NLMSG_MIN_TYPE) onMessage(msgType, flags, payload);
    return std::optional<DumpResult>();  // a reply, or NLMSG_NOOP
  });
}

uint32_t NetlinkSocket::Send(uint16_t type, uint16_t flags, std::span<const uint8_t> header) {
  std::vector<uint8_t> request(NLMSG_SPACE(header.size()), 0);
  nlmsghdr head{};
  head.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(header.size()));
  head.nlmsg_type = type;
  head.nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
  if (++seq_ == 0) seq_ = 1;  // 0 is the notifications' own
  head.nlmsg_seq = seq_;
  std::memcpy(request.data(), &head, sizeof head);
  std::memcpy(request.data() + NLMSG_HDRLEN, header.data(), header.size());
  // Unaddressed, a netlink socket sends to the kernel, and a connected one to its peer.
  long sent;
  do sent = send(fd_, request.data(), request.size(), 0);
  while (sent < 0 && errno == EINTR);
  if (sent != static_cast<long>(request.size())) {
    if (sent >= 0) errno = EMSGSIZE;
    return 0;
  }
  return seq_;
}

NetlinkSocket::DumpResult NetlinkSocket::Exchange(uint32_t seq, const ReplyFn& onReply) {
  std::optional<DumpResult> result;
  while (!result) {
    bool truncated = false;
    long n = Receive(0, truncated);
    // Notifications that could not be queued are reported instead of the next datagram; one too
    // large for the buffer is lost as well. A reply too large for it breaks the exchange.
    const bool lost =
        (n < 0 && errno == ENOBUFS) || (truncated && FirstSequence(static_cast<size_t>(n)) == 0);
    if (lost && onLost_) {
      onLost_();
      continue;
    }
    if (truncated) return Fail(DumpResult::Oversized, EMSGSIZE);
    if (n < 0) return Fail(DumpResult::Failed, errno);
    if (n == 0) continue;  // not from the kernel
    auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer_.data()),
                                          static_cast<size_t>(n));
    bool wellFormed =
        ForEachMessage(bytes, [&](uint16_t msgType, uint16_t flags, uint32_t of, auto payload) {
          if (of == 0 && msgType >= NLMSG_MIN_TYPE && onNotification_)
            onNotification_(msgType, flags, payload);
          if (of != seq) return true;  // a notification, or an abandoned exchange
          result = onReply(msgType, flags, payload);
          return !result;
        });
    if (!wellFormed) return Fail(DumpResult::Failed, EBADMSG);
  }
  return *result;
}

NetlinkSocket::DumpResult NetlinkSocket::Fail(DumpResult result, int error) {
  error_ = error;
  return result;
}

// The end of a dump carries the dump's error, if it met one: a message too large for the
// datagrams the kernel fills for this socket, for one, which a larger receive buffer mends.
NetlinkSocket::DumpResult NetlinkSocket::DoneResult(std::span<const uint8_t> payload) {
  int32_t error = 0;
  if (payload.size() < sizeof error) return Fail(DumpResult::Failed, EBADMSG);
  std::memcpy(&error, payload.data(), sizeof error);
  if (error == 0) return DumpResult::Done;
  if (error == -EMSGSIZE) {
    Grow(kLargeReceiveBytes);
    return Fail(DumpResult::Oversized, EMSGSIZE);
  }
  return Fail(DumpResult::Failed, error < 0 ? -error : EBADMSG);
}

// An error answer is the errno, negated, and the request it answers (nlmsgerr). One too short
// for that, or with no error in it (an acknowledgement, which no dump asks for), breaks the
// exchange.
NetlinkSocket::DumpResult NetlinkSocket::ErrorResult(std::span<const uint8_t> payload) {
  nlmsgerr answer;
  if (payload.size() < sizeof answer) return Fail(DumpResult::Failed, EBADMSG);
  std::memcpy(&answer, payload.data(), sizeof answer);
  if (answer.error >= 0) return Fail(DumpResult::Failed, EBADMSG);
  return Fail(DumpResult::Refused, -answer.error);
}

std::optional<uint32_t> NetlinkSocket::FirstSequence(size_t received) const {
  nlmsghdr header;
  if (received < sizeof header) return std::nullopt;
  std::memcpy(&header, buffer_.data(), sizeof header);
  return header.nlmsg_seq;
}

void NetlinkSocket::OnNotification(MessageFn onMessage, std::function<void()> onLost) {
  onNotification_ = std::move(onMessage);
  onLost_ = std::move(onLost);
}

bool NetlinkSocket::TakeNotifications() {
  for (;;) {
    bool truncated = false;
    long n = Receive(MSG_DONTWAIT, truncated);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if ((n < 0 && errno == ENOBUFS) || truncated) {
      if (onLost_) onLost_();
      continue;
    }
    if (n <= 0) {
      error_ = n < 0 ? errno : EBADMSG;
      return false;
    }
    auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer_.data()),
                                          static_cast<size_t>(n));
    bool wellFormed =
        ForEachMessage(bytes, [&](uint16_t type, uint16_t flags, uint32_t seq, auto payload) {
          if (seq == 0 && type >= NLMSG_MIN_TYPE && onNotification_)
            onNotification_(type, flags, payload);
          return true;
        });
    if (!wellFormed && onLost_) onLost_();
  }
}
