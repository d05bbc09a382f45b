/*
 * Passes each call on to one shared-pointer collection, whose rules for positions, keys and
 * failures therefore apply here unchanged.
 */
#include "iphelper/CInterfaces.h"

#include <utility>

std::shared_ptr<CInterface> CInterfaces::Add(std::shared_ptr<CInterface>& objInterface) {
  mCol.Add(objInterface);
  // Runs after the append, which still needs the handle set; the caller gets the same record back.
  return std::exchange(objInterface, nullptr);
}

std::shared_ptr<CInterface> CInterfaces::Item(int32_t vntIndexKey) const {
  return mCol.Item(vntIndexKey);
}

std::shared_ptr<CInterface> CInterfaces::Item(const std::string& vntIndexKey) {
  return mCol.Item(vntIndexKey);
}

int32_t CInterfaces::Count() const {
  return mCol.Count();
}

void CInterfaces::Remove(int32_t vntIndexKey) {
  mCol.Remove(vntIndexKey);
}

void CInterfaces::Remove(const std::string& vntIndexKey) {
  mCol.Remove(vntIndexKey);
}
