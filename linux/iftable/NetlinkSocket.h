#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Where the kernel's sockets are made: socket(2) by default; tests give one that refuses.
using SocketFactory = std::function<int(int domain, int type, int protocol)>;
int KernelSocket(int domain, int type, int protocol);

// One rtnetlink socket: request-and-dump exchanges, and the notifications of the groups it is
// subscribed to, which arrive among the replies. Every message handed on has been checked to lie
// within the bytes received.
class NetlinkSocket {
 public:
  // type, flags, payload (the bytes after the netlink header)
  using MessageFn =
      std::function<void(uint16_t type, uint16_t flags, std::span<const uint8_t> payload)>;

  // Receive buffers. The kernel sizes each dump datagram by the largest receive it has seen on the
  // socket, up to 32 KiB, and allocates that much for every dump: a compact buffer keeps a small
  // table's dump in one page-sized allocation. Large holds whatever the kernel sends.
  static size_t CompactReceiveBytes();
  static constexpr size_t kLargeReceiveBytes = 64 * 1024;

  // An NETLINK_ROUTE socket bound to `groups` (RTMGRP_* bits) that receives into
  // `receiveBytes`; none when the kernel refuses.
  static std::unique_ptr<NetlinkSocket> Open(const SocketFactory& factory, uint32_t groups,
                                             size_t receiveBytes = kLargeReceiveBytes);
  // A socket already connected to what answers it (a scripted kernel, in tests); it takes `fd`.
  static std::unique_ptr<NetlinkSocket> Adopt(int fd, size_t receiveBytes = kLargeReceiveBytes);
  ~NetlinkSocket();
  NetlinkSocket(const NetlinkSocket&) = delete;
  NetlinkSocket& operator=(const NetlinkSocket&) = delete;

  // Done; Refused when the kernel answers the request with an error (a request type it does
  // not know, for one); Oversized when a reply did not fit the receive buffer, which has grown
  // for the next dump since; Failed when the exchange breaks down otherwise. After any but
  // Done, Error() tells why.
  enum class DumpResult { Done, Refused, Oversized, Failed };

  // The errno of the latest dump that did not end in Done: the kernel's own for Refused and for
  // a dump that it ended with an error, the socket call's where that failed, EMSGSIZE for
  // Oversized, and EBADMSG for replies that break the protocol (a truncated error or end of
  // dump, an error of 0, or messages whose lengths do not fit).
  int Error() const { return error_; }
  size_t ReceiveBytes() const { return buffer_.size() * sizeof(uint64_t); }

  // Sends a dump request of `type` whose family header is `header`, and hands every reply on
  // until the end of the dump. `interrupted` tells that the kernel's table changed during the
  // dump (NLM_F_DUMP_INTR), so that it may be incomplete.
  DumpResult Dump(uint16_t type, std::span<const uint8_t> header, const MessageFn& onMessage,
                  bool& interrupted);

  // Where the notifications that arrive during a dump go: each message, and a call of `onLost`
  // when the kernel dropped some (or sent one that could not be read), so that what was
  // announced is incomplete.
  void OnNotification(MessageFn onMessage, std::function<void()> onLost);

  // Hands on the notifications queued so far, as they would arrive during a dump, without
  // waiting for more and without a request, so without anything the kernel locks. False when
  // the socket broke down (a datagram not from the kernel, an end of file, an error other
  // than an empty queue), with Error() telling why.
  bool TakeNotifications();

  // Walks the netlink messages in `bytes`; false at the first one whose length does not fit.
  static bool ForEachMessage(std::span<const uint8_t> bytes,
                             const std::function<bool(uint16_t type, uint16_t flags, uint32_t seq,
                                                      std::span<const uint8_t> payload)>& fn);

 private:
  // The end of an exchange, where a reply ends it.
  using ReplyFn = std::function<std::optional<DumpResult>(uint16_t type, uint16_t flags,
                                                          std::span<const uint8_t> payload)>;

  NetlinkSocket(int fd, size_t receiveBytes);
  // Sends one request of `type` with `flags` and the family header `header`; its sequence
  // number, or 0 with errno.
  uint32_t Send(uint16_t type, uint16_t flags, std::span<const uint8_t> header);
  // Receives until `onReply` ends the exchange, handing it the messages of sequence number
  // `seq` and the notifications to their own handler.
  DumpResult Exchange(uint32_t seq, const ReplyFn& onReply);
  // One datagram, or -1 with errno; `truncated` when it did not fit the buffer.
  long Receive(int flags, bool& truncated);
  // The end of a dump (NLMSG_DONE), or the kernel's refusal (NLMSG_ERROR), as iproute2 reads
  // them: a negative errno in the first bytes of the payload.
  DumpResult DoneResult(std::span<const uint8_t> payload);
  DumpResult ErrorResult(std::span<const uint8_t> payload);
  DumpResult Fail(DumpResult result, int error);
  // Makes room for a datagram of `bytes`, up to a bound that no reply of rtnetlink reaches.
  void Grow(size_t bytes);
  // The sequence number of the first message of a datagram of `received` bytes in the buffer.
  std::optional<uint32_t> FirstSequence(size_t received) const;

  int fd_;
  uint32_t seq_ = 0;  // of the last request; notifications carry 0
  int error_ = 0;
  MessageFn onNotification_;
  std::function<void()> onLost_;
  std::vector<uint64_t> buffer_;  // 8-byte aligned, as the messages' fields want
};
