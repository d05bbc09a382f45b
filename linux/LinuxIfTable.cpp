#include "linux/LinuxIfTable.h"

#include "linux/LinkTable.h"

uint32_t LinuxGetIfTable(uint8_t* pIfTable, uint32_t* pdwSize, int32_t bOrder) {
  // Called from the user-interface thread only; the table keeps what it learnt between calls.
  static LinkTable table;
  return table.GetIfTable(pIfTable, pdwSize, bOrder);
}
