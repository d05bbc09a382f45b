#pragma once

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A netlink message being built as the kernel lays one out: the netlink header (or none, for a
// bare payload), a family header, then attributes, nested ones too, each padded to 4 bytes.
class NetlinkMessage {
 public:
  // A whole message; its length is filled in by Bytes().
  NetlinkMessage(uint16_t type, uint16_t flags, uint32_t seq = 0) : header_(true) {
    Append(nlmsghdr{.nlmsg_len = 0,
                    .nlmsg_type = type,
                    .nlmsg_flags = flags,
                    .nlmsg_seq = seq,
                    .nlmsg_pid = 0});
  }
  // The payload of a message: what follows the netlink header.
  static NetlinkMessage Payload() { return NetlinkMessage(); }

  template <class T>
  NetlinkMessage& Append(const T& value) {
    return Raw(&value, sizeof value);
  }
  NetlinkMessage& Raw(const void* data, size_t size) {
    auto p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    Align();
    return *this;
  }

  // One attribute of `size` bytes; `lengthOverride` writes a lying rta_len.
  NetlinkMessage& Attribute(uint16_t type, const void* data, size_t size, int lengthOverride = -1) {
    Append(rtattr{static_cast<uint16_t>(lengthOverride < 0 ? RTA_LENGTH(size) : lengthOverride),
                  type});
    return Raw(data, size);
  }
  template <class T>
  NetlinkMessage& Value(uint16_t type, const T& value) {
    return Attribute(type, &value, sizeof value);
  }
  // A zero-terminated string attribute.
  NetlinkMessage& String(uint16_t type, const std::string& text) {
    return Attribute(type, text.c_str(), text.size() + 1);
  }

  // Starts a nested attribute; Close(its offset) ends it.
  size_t Open(uint16_t type) {
    size_t at = bytes_.size();
    Append(rtattr{.rta_len = 0, .rta_type = type});
    return at;
  }
  void Close(size_t at) {
    auto length = static_cast<uint16_t>(bytes_.size() - at);
    std::memcpy(&bytes_[at], &length, sizeof length);
  }

  // Sets the sequence number of a whole message.
  void Sequence(uint32_t seq) {
    std::memcpy(bytes_.data() + offsetof(nlmsghdr, nlmsg_seq), &seq, sizeof seq);
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = bytes_;
    if (header_) {
      auto length = static_cast<uint32_t>(out.size());
      std::memcpy(out.data(), &length, sizeof length);  // nlmsg_len comes first
    }
    return out;
  }

 private:
  NetlinkMessage() : header_(false) {}
  void Align() { bytes_.resize(NLMSG_ALIGN(bytes_.size()), 0); }

  bool header_;
  std::vector<uint8_t> bytes_;
};
