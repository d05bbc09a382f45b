/*
 * Forwards the table read and the counter read to one LinkTable, so both work from the same state.
 */
#include "linux/iftable/LinuxIfTable.h"

#include "linux/iftable/LinkTable.h"

LinuxIfTable::LinuxIfTable() : table_(std::make_unique<LinkTable>()) {}

// Defaulted here, where LinkTable is complete: unique_ptr cannot delete a type that the header
// only declares.
LinuxIfTable::~LinuxIfTable() = default;

uint32_t LinuxIfTable::GetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder) {
  return table_->GetIfTable(pIfTable, pdwSize, bOrder);
}

GetIfTableFn LinuxIfTable::Function() {
  return [this](uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder) {
    return GetIfTable(pIfTable, pdwSize, bOrder);
  };
}

uint32_t LinuxIfTable::ReadCounters(IfCounterTable& table) {
  return table_->ReadCounters(table);
}

ReadIfCountersFn LinuxIfTable::CountersFunction() {
  return [this](IfCounterTable& table) { return ReadCounters(table); };
}
