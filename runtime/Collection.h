#pragma once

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
  // Declared ahead of the iterator, which names it.
  struct Entry {
    T value;
    std::optional<std::string> key;
  };

 public:
  void Add(T item, std::optional<std::string> key = std::nullopt) {
    if (key && Find(*key)) Raise(ErrorNumber::DuplicateKey);
    entries_.push_back(Entry{std::move(item), std::move(key)});
  }

  T& Item(int32_t index) { return entries_[Position(index)].value; }
  const T& Item(int32_t index) const { return entries_[Position(index)].value; }
  T& Item(const std::string& key) { return entries_[PositionOf(key)].value; }

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

  void Remove(int32_t index) { entries_.erase(entries_.begin() + Position(index)); }
  void Remove(const std::string& key) { entries_.erase(entries_.begin() + PositionOf(key)); }

  // Iteration in position order, in place of the language's enumerator.
  class Iterator {
   public:
    using Inner = typename std::vector<typename Collection::Entry>::const_iterator;
    explicit Iterator(Inner inner) : inner_(inner) {}
    const T& operator*() const { return inner_->value; }
    Iterator& operator++() {
      ++inner_;
      return *this;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    Inner inner_;
  };
  Iterator begin() const { return Iterator(entries_.begin()); }
  Iterator end() const { return Iterator(entries_.end()); }

 private:
  size_t Position(int32_t index) const {
    if (index < 1 || index > Count()) Raise(ErrorNumber::InvalidProcedureCall);
    return static_cast<size_t>(index - 1);
  }

  std::optional<size_t> Find(const std::string& key) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].key && EqualsIgnoreCase(*entries_[i].key, key)) return i;
    return std::nullopt;
  }

  size_t PositionOf(const std::string& key) const {
    auto found = Find(key);
    if (!found) Raise(ErrorNumber::InvalidProcedureCall);
    return *found;
  }

  std::vector<Entry> entries_;
};
