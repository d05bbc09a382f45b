#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/RuntimeError.h"
#include "runtime/Text.h"

// Items by the names a layout gives them, in the order they were added. Names are found in any
// case, as the classic forms run time finds its controls.
template <class T>
class NamedList {
 public:
  void Add(std::string name, T item) { items_.emplace_back(std::move(name), std::move(item)); }

  // The first item of that name; none when there is none.
  T* Find(const std::string& name) {
    for (auto& [itemName, item] : items_)
      if (EqualsIgnoreCase(itemName, name)) return &item;
    return nullptr;
  }
  // The item of that name; SubscriptOutOfRange (9) when there is none.
  T& At(const std::string& name) {
    T* item = Find(name);
    if (!item) Raise(ErrorNumber::SubscriptOutOfRange);
    return *item;
  }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  std::vector<std::pair<std::string, T>> items_;
};
