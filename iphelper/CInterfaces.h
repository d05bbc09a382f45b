#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "iphelper/CInterface.h"
#include "runtime/Collection.h"

// The ordered collection of interface records that every read of the table returns.
class CInterfaces {
 public:
  // Appends the caller's record without a key and empties the caller's handle.
  std::shared_ptr<CInterface> Add(std::shared_ptr<CInterface>& objInterface);
  // By 1-based position or by key; InvalidProcedureCall (5) when there is none.
  std::shared_ptr<CInterface> Item(int32_t vntIndexKey) const;
  std::shared_ptr<CInterface> Item(const std::string& vntIndexKey);
  int32_t Count() const;
  void Remove(int32_t vntIndexKey);
  void Remove(const std::string& vntIndexKey);

  auto begin() const { return mCol.begin(); }
  auto end() const { return mCol.end(); }

 private:
  Collection<std::shared_ptr<CInterface>> mCol;
};
