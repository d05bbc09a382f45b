#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The numbered run-time errors that the procedures raise and their callers trap.
enum class ErrorNumber : int32_t {
  InvalidProcedureCall = 5,  // "Invalid procedure call or argument"
  Overflow = 6,
  SubscriptOutOfRange = 9,
  TypeMismatch = 13,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  PermissionDenied = 70,
  PathFileAccessError = 75,
  ResourceNotFound = 326,
  ObjectVariableNotSet = 91,
  DuplicateKey = 457,
  ImageIndexOutOfBounds = 35600,
};

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(ErrorNumber number);
  int32_t Number() const { return number_; }

 private:
  int32_t number_;
};

[[noreturn]] void Raise(ErrorNumber number);
