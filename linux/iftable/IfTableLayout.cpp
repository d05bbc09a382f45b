/*
 * Flattens a snapshot into a row count and fixed-size rows, pairing links with counters by
 * position.
 */
#include "linux/iftable/IfTableLayout.h"

#include "linux/iftable/LinkRow.h"
#include "platform/IfTable.h"
#include "runtime/LittleEndian.h"

void IfTableLayout::Lay(const LinkSnapshot& snapshot, std::vector<uint8_t>& table) {
  const size_t rows = snapshot.Size();
  // Zeroes a reused buffer too, so no bytes of an earlier table remain.
  table.assign(IfTable::kHeaderSize + IfTable::kRowSize * rows, 0);
  LittleEndian::Put32(table.data(), static_cast<uint32_t>(rows));
  uint8_t* at = table.data() + IfTable::kHeaderSize;
  for (size_t n = 0; n < rows; ++n, at += IfTable::kRowSize)
    LinkRow(at).Write((*snapshot.links)[n], snapshot.counters[n]);
}
