#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/RuntimeError.h"
#include "runtime/Text.h"

// The general ordered collection: positions 1 to Count in insertion order, each entry with an
// optional unique text key (compared without regard to case). A bad position or an unknown key
// is an invalid-argument error (5), raised before anything changes.
template <class T>
class Collection {
 public:
  void Add(T item, std::optional<std::string> key = std::nullopt) {
    if (!key) {
      values_.push_back(std::move(item));
      return;
    }
    if (Find(*key)) Raise(ErrorNumber::DuplicateKey);
    keys_.resize(values_.size());  // the entries since the latest key have none
    keys_.push_back(std::move(key));
    try {
      values_.push_back(std::move(item));
    } catch (...) {
      keys_.pop_back();
      throw;
    }
  }

  T& Item(int32_t index) { return values_[Position(index)]; }
  const T& Item(int32_t index) const { return values_[Position(index)]; }
  T& Item(const std::string& key) { return values_[PositionOf(key)]; }

  int32_t Count() const { return static_cast<int32_t>(values_.size()); }

  void Remove(int32_t index) { Erase(Position(index)); }
  void Remove(const std::string& key) { Erase(PositionOf(key)); }

  // Iteration in position order, in place of the language's enumerator.
  class Iterator {
   public:
    using Inner = typename std::vector<T>::const_iterator;
    explicit Iterator(Inner inner) : inner_(inner) {}
    const T& operator*() const { return *inner_; }
    Iterator& operator++() {
      ++inner_;
      return *this;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    Inner inner_;
  };
  Iterator begin() const { return Iterator(values_.begin()); }
  Iterator end() const { return Iterator(values_.end()); }

 private:
  size_t Position(int32_t index) const {
    if (index < 1 || index > Count()) Raise(ErrorNumber::InvalidProcedureCall);
    return static_cast<size_t>(index - 1);
  }

  std::optional<size_t> Find(const std::string& key) const {
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] && EqualsIgnoreCase(*keys_[i], key)) return i;
    return std::nullopt;
  }

  size_t PositionOf(const std::string& key) const {
    auto found = Find(key);
    if (!found) Raise(ErrorNumber::InvalidProcedureCall);
    return *found;
  }

  void Erase(size_t position) {
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
    if (position < keys_.size()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(position));
  }

  // Values and keys apart, as most collections have no key at all: keys_ then stays empty,
  // and removing the first of the samples' history moves plain values. keys_[i] is the key of
  // entry i; entries past its end have none.
  std::vector<T> values_;
  std::vector<std::optional<std::string>> keys_;
};
