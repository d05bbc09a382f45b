#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Takes little-endian values off the front of a fuzz input; past its end it yields zeros, so
// that every input, the empty one included, decodes to something.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  template <class T>
  T Take() {
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t{Byte()} << (8 * i);
    T value;
    static_assert(sizeof(T) <= sizeof bits);
    std::memcpy(&value, &bits, sizeof(T));
    return value;
  }

  std::string Text(size_t maxLength) {
    size_t length = Byte() % (maxLength + 1);
    std::string out;
    while (out.size() < length && at_ < size_) out += static_cast<char>(data_[at_++]);
    return out;
  }

  const uint8_t* Rest() const { return data_ + at_; }
  size_t RestSize() const { return size_ - at_; }
  bool Empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};
