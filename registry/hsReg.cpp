#include "registry/hsReg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "runtime/Narrow.h"
#include "runtime/RuntimeError.h"
#include "runtime/Text.h"

namespace {

constexpr uint32_t kBufferSize = 255;
// EnumValue's data array ends at this position, although the call is offered all 255 bytes.
constexpr int64_t kLastDataPosition = 252;

using Buffer = std::array<char, kBufferSize>;

// Lengths come back in an unsigned 32-bit variable that the class holds as a signed Long.
int32_t AsLong(uint32_t length) {
  // Lengths from 0x80000000 up turn negative: 0xFFFFFFFF becomes -1, which Prefix refuses through
  // Left with error 5.
  return static_cast<int32_t>(length);
}

std::string Prefix(const Buffer& buffer, int64_t length) {
  return Left(std::string_view(buffer.data(), buffer.size()), length);
}

int32_t HandleOnSuccess(int32_t result, int32_t handle) {
  return result == Registry::ERROR_SUCCESS ? handle : 0;
}

// One entry's content: byte 0, then bytes 1 to size - 2, reading no position past the data
// array's end.
std::string EnumContent(const Buffer& data, int64_t size) {
  // Byte 0 is taken whatever the size, so the content is never empty. A size of 4, for "abc" and
  // its terminator, adds the bytes for k = 0 and 1 and gives "abc".
  std::string content(1, data[0]);
  for (int64_t k = 0; k <= size - 3; ++k) {
    // A size of 254 ends at position 252 and passes; 255 reaches 253 and raises error 9.
    if (k + 1 > kLastDataPosition) Raise(ErrorNumber::SubscriptOutOfRange);
    content += data[static_cast<size_t>(k + 1)];
  }
  return content;
}

}  // namespace

// The pointer must not be null: the operations use it untested.
hsReg::hsReg(std::shared_ptr<RegistryApi> api) : api_(std::move(api)) {}

int32_t hsReg::OpenKey(int32_t hKey, const std::string& SubKey) {
  int32_t handle = 0;
  int32_t result = api_->RegOpenKeyExA(hKey, SubKey.c_str(), 0, Registry::KEY_ALL_ACCESS, &handle);
  return HandleOnSuccess(result, handle);
}

void hsReg::CloseKey(int32_t hndKey) {
  api_->RegCloseKey(hndKey);
}

int32_t hsReg::CreateKey(int32_t hndKey, const std::string& SubKey) {
  Registry::SecurityAttributes security{0, 0, 0};
  int32_t handle = 0;
  uint32_t disposition = 0;
  int32_t result =
      api_->RegCreateKeyExA(hndKey, SubKey.c_str(), 0, "", Registry::REG_OPTION_NON_VOLATILE,
                            Registry::KEY_ALL_ACCESS, &security, &handle, &disposition);
  // A key that exists already is opened, and the disposition that would tell the two cases apart
  // is dropped.
  return HandleOnSuccess(result, handle);
}

std::vector<std::string> hsReg::EnumKey(int32_t hndKey) {
  std::vector<std::string> names;
  uint8_t index = 0;
  while (true) {
    Buffer name{};
    uint32_t nameLength = kBufferSize;
    char keyClass[1] = {'1'};
    uint32_t classLength = 1;
    Registry::FileTime lastWrite{0, 0};
    int32_t result = api_->RegEnumKeyExA(hndKey, index, name.data(), &nameLength, nullptr, keyClass,
                                         &classLength, &lastWrite);
    if (result == Registry::ERROR_NO_MORE_ITEMS) break;
    names.resize(static_cast<size_t>(index) + 1);
    // This length leaves out the terminator, so nothing is subtracted here, unlike in QueryValue.
    names.back() = Prefix(name, AsLong(nameLength));
    // Raises overflow once index 255 is stored, so 255 subkeys are the most that can be listed.
    index = CheckedAdd<uint8_t>(index, 1);
  }
  return names;
}

int32_t hsReg::DeleteKey(int32_t hndKey, const std::string& SubKey) {
  return api_->RegDeleteKeyA(hndKey, SubKey.c_str());
}

std::string hsReg::QueryValue(int32_t hndKey, const std::string& kValue) {
  uint32_t type = Registry::REG_SZ;
  uint32_t size = kBufferSize;
  Buffer data{};
  // A read that fails (no key, no such value, one too long for the buffer) gives no text: the
  // buffer it left alone is not a value, and a caller's fallback for a blank text must see it.
  if (api_->RegQueryValueExA(hndKey, kValue.c_str(), nullptr, &type,
                             reinterpret_cast<uint8_t*>(data.data()),
                             &size) != Registry::ERROR_SUCCESS)
    return {};
  return Prefix(data, CheckedSub<int32_t>(AsLong(size), 1));
}

int32_t hsReg::QueryValueLong(int32_t hndKey, const std::string& kValue) {
  int32_t value = 0;
  uint32_t type = 0;
  // A size of 0 makes the first call a question: the store answers with the length needed, and the
  // second call reads the bytes.
  uint32_t size = 0;
  auto* data = reinterpret_cast<uint8_t*>(&value);
  if (api_->RegQueryValueExA(hndKey, kValue.c_str(), nullptr, &type, data, &size) ==
      Registry::ERROR_SUCCESS)
    return value;
  // The buffer is the one integer: a longer value is offered no more than its 4 bytes, so the
  // store answers that it does not fit, and the operation returns 0 rather than a part of it.
  bool fits = size <= sizeof value;
  size = std::min<uint32_t>(size, sizeof value);
  api_->RegQueryValueExA(hndKey, kValue.c_str(), nullptr, &type, data, &size);
  return fits ? value : 0;
}

int32_t hsReg::SetValue(int32_t hndKey, const std::string& ValueContent,
                        const std::string& ValueName) {
  std::string bytes = ValueContent;
  // REG_SZ data is stored with its terminator, which QueryValue takes off again; empty content is
  // sent as one byte.
  bytes.push_back('\0');
  return api_->RegSetValueExA(hndKey, ValueName.c_str(), 0, Registry::REG_SZ,
                              reinterpret_cast<const uint8_t*>(bytes.data()),
                              static_cast<uint32_t>(bytes.size()));
}

int32_t hsReg::SetValueLong(int32_t hndKey, int32_t ValueContent, const std::string& ValueName) {
  uint8_t bytes[sizeof ValueContent];
  std::memcpy(bytes, &ValueContent, sizeof bytes);
  return api_->RegSetValueExA(hndKey, ValueName.c_str(), 0, Registry::REG_DWORD, bytes,
                              sizeof bytes);
}

void hsReg::EnumValue(int32_t hndKey, std::vector<hsRetVal>& Values) {
  // Gathered apart, so that an error raised midway leaves the caller's Values as they were.
  std::vector<hsRetVal> entries;
  int16_t index = 0;
  while (true) {
    Buffer name{};
    Buffer data{};
    uint32_t nameLength = kBufferSize;
    uint32_t size = kBufferSize;
    uint32_t type = 0;
    int32_t result =
        api_->RegEnumValueA(hndKey, static_cast<uint32_t>(index), name.data(), &nameLength, nullptr,
                            &type, reinterpret_cast<uint8_t*>(data.data()), &size);
    if (result == Registry::ERROR_NO_MORE_ITEMS) break;
    entries.resize(static_cast<size_t>(index) + 1);
    hsRetVal& entry = entries.back();
    entry.ValueName(Prefix(name, AsLong(nameLength)));
    entry.ValueContent(EnumContent(data, AsLong(size)));
    index = CheckedAdd<int16_t>(index, 1);
  }
  Values = std::move(entries);
}

int32_t hsReg::DeleteValue(int32_t hndKey, const std::string& kValue) {
  return api_->RegDeleteValueA(hndKey, kValue.c_str());
}
