#include "iphelper/CIpHelper.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "runtime/LittleEndian.h"
#include "runtime/Text.h"
#include "runtime/Uptime.h"

namespace {

constexpr const char* kNotSupported = "IP Helper is not supported by this system.";
constexpr const char* kTitle = "Wirewatch";

uint32_t ReadU32(const uint8_t* p) {
  return LittleEndian::Get32(p);
}

int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(ReadU32(p));
}

std::string Description(const uint8_t* row) {
  std::string_view all(reinterpret_cast<const char*>(row + IfTable::kDescr), IfTable::kDescrSize);
  return Left(all, ReadU32(row + IfTable::kDescrLen));
}

std::string AdapterAddress(const uint8_t* row) {
  int32_t length = ReadI32(row + IfTable::kPhysAddrLen);
  if (length <= 0) return {};
  static const char kHex[] = "0123456789ABCDEF";
  char text[3 * IfTable::kPhysAddrSize];
  size_t filled = 0;
  for (int32_t i = 0; i < length && i < int32_t{IfTable::kPhysAddrSize}; ++i) {
    uint8_t octet = row[IfTable::kPhysAddr + i];
    if (i > 0) text[filled++] = '-';
    text[filled++] = kHex[octet >> 4];
    text[filled++] = kHex[octet & 0xF];
  }
  return std::string(text, filled);
}

std::string InterfaceName(const uint8_t* row) {
  char16_t units[IfTable::kNameUnits];
  std::memcpy(units, row + IfTable::kName, sizeof units);  // the row need not be aligned
  return Utf16ToUtf8(units, IfTable::kNameUnits);
}

// dwLastChange is the system up-time, in hundredths of a second, at which the interface entered
// its state: the moment is that long before now as the up-time has advanced since. The steady
// clock counts from boot, as the table's up-time does; 32-bit wrapping keeps the difference
// right across the counter's 497-day wrap. Both clocks are read once per read of the table.
struct Now {
  uint32_t uptimeCs;
  double oleDate;

  static Now Read() {
    using namespace std::chrono;
    constexpr double kUnixEpochAsOleDate = 25569.0;
    return {UptimeCs(), duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0 +
                            kUnixEpochAsOleDate};
  }
};

double LastChange(const uint8_t* row, const Now& now) {
  uint32_t ageCs = now.uptimeCs - ReadU32(row + IfTable::kLastChange);
  return now.oleDate - ageCs / 100.0 / 86400.0;
}

std::shared_ptr<CInterface> RecordOf(const uint8_t* row, const Now& now) {
  using namespace IfTable;
  auto r = std::make_shared<CInterface>();
  r->InterfaceDescription(Description(row));
  r->AdapterAddress(AdapterAddress(row));
  r->AdminStatus(ReadI32(row + kAdminStatus));
  r->InterfaceIndex(ReadI32(row + kIndex));
  r->DiscardedIncomingPackets(ReadI32(row + kInDiscards));
  r->IncomingErrors(ReadI32(row + kInErrors));
  r->NonunicastPacketsReceived(ReadI32(row + kInNUcastPkts));
  r->OctetsReceived(ReadI32(row + kInOctets));
  r->UnicastPacketsReceived(ReadI32(row + kInUcastPkts));
  r->UnknownProtocolPackets(ReadI32(row + kInUnknownProtos));
  r->LastChange(LastChange(row, now));
  r->MaximumTransmissionUnit(ReadI32(row + kMtu));
  r->OperationalStatus(ReadI32(row + kOperStatus));
  r->DiscardedOutgoingPackets(ReadI32(row + kOutDiscards));
  r->OutgoingErrors(ReadI32(row + kOutErrors));
  r->NonunicastPacketsSent(ReadI32(row + kOutNUcastPkts));
  r->OctetsSent(ReadI32(row + kOutOctets));
  r->OutputQueueLength(ReadI32(row + kOutQLen));
  r->UnicastPacketsSent(ReadI32(row + kOutUcastPkts));
  r->Speed(ReadI32(row + kSpeed));
  r->LinkSpeed(ReadU32(row + kSpeed));
  r->InterfaceType(ReadI32(row + kType));
  r->InterfaceName(InterfaceName(row));
  return r;
}

// Calls `take` with each row, trusting the count only as far as the buffer holds whole rows.
template <class Take>
void ForEachRow(const std::vector<uint8_t>& buffer, Take take) {
  int64_t rows = ReadI32(buffer.data());
  int64_t fit = (buffer.size() - IfTable::kHeaderSize) / IfTable::kRowSize;
  for (int64_t n = 1; n <= rows && n <= fit; ++n)
    take(buffer.data() + IfTable::kHeaderSize + IfTable::kRowSize * (n - 1));
}

}  // namespace

CIpHelper::CIpHelper(GetIfTableFn getIfTable, MsgBoxFn msgBox)
    : CIpHelper(std::move(getIfTable), nullptr, std::move(msgBox)) {}

CIpHelper::CIpHelper(GetIfTableFn getIfTable, ReadIfCountersFn readCounters, MsgBoxFn msgBox)
    : getIfTable_(std::move(getIfTable)),
      readCounters_(std::move(readCounters)),
      msgBox_(std::move(msgBox)) {}

void CIpHelper::Interfaces(std::shared_ptr<CInterfaces> vData) {
  mcolInterfaces = std::move(vData);
}

std::shared_ptr<CInterfaces> CIpHelper::Interfaces() {
  mcolInterfaces = nullptr;
  mcolInterfaces = std::make_shared<CInterfaces>();
  LoadInterfaces();
  return mcolInterfaces;
}

void CIpHelper::ReadCounters() {
  if (!readCounters_) {
    if (ReadTable()) CountTableRows();
    return;
  }
  const uint32_t result = readCounters_(counters_);
  if (result == IfTable::ERROR_NOT_SUPPORTED) NotSupported();
  if (result == IfTable::NO_ERROR) counts_.Advance(counters_);
}

void CIpHelper::LoadInterfaces() {
  if (!ReadTable()) return;
  auto collection = mcolInterfaces;
  const Now now = Now::Read();
  ForEachRow(buffer_, [&](const uint8_t* row) {
    auto objInterface = RecordOf(row, now);
    collection->Add(objInterface);
  });
  Count(collection);
}

// Both calls of the table; false, with nothing to read, where either fails.
bool CIpHelper::ReadTable() {
  uint32_t size = 0;
  if (getIfTable_(nullptr, &size, 0) == IfTable::ERROR_NOT_SUPPORTED) {
    NotSupported();
    return false;
  }
  // Zeroed still: a table that shrank since the size call fills less than it, and only the
  // count of its header says how much. An empty one is no buffer, whatever room it kept.
  buffer_.assign(size, 0);
  uint32_t filled = size;
  if (getIfTable_(size ? buffer_.data() : nullptr, &filled, 0) != IfTable::NO_ERROR) return false;
  return buffer_.size() >= IfTable::kHeaderSize;
}

void CIpHelper::CountTableRows() {
  counters_.rows.clear();
  counters_.counterBits = 32;
  ForEachRow(buffer_, [&](const uint8_t* row) {
    counters_.rows.push_back({.index = ReadU32(row + IfTable::kIndex),
                              .inOctets = ReadU32(row + IfTable::kInOctets),
                              .outOctets = ReadU32(row + IfTable::kOutOctets)});
  });
  counts_.Advance(counters_);
}

// The totals from the counters of the moment the records were made, and each record's speed
// as wide as the counters give it.
void CIpHelper::Count(const std::shared_ptr<CInterfaces>& records) {
  if (!readCounters_) {
    CountTableRows();
    return;
  }
  if (readCounters_(counters_) != IfTable::NO_ERROR) return;
  counts_.Advance(counters_);
  std::vector<std::pair<uint32_t, uint64_t>> speeds;
  for (const IfCounterRow& row : counters_.rows)
    if (row.speed != 0) speeds.emplace_back(row.index, row.speed);
  std::ranges::sort(speeds);
  for (const auto& record : *records) {
    const auto index = static_cast<uint32_t>(record->InterfaceIndex());
    auto found = std::ranges::lower_bound(speeds, std::pair<uint32_t, uint64_t>{index, 0});
    if (found != speeds.end() && found->first == index) record->LinkSpeed(found->second);
  }
}

void CIpHelper::NotSupported() {
  if (messageBoxOpen_) return;
  messageBoxOpen_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{messageBoxOpen_};
  msgBox_(kNotSupported, kTitle);
}
