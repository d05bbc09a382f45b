/*
 * Turns an error number into an exception: Raise throws a RuntimeError, which takes its text from
 * Describe and keeps the number for callers that tell errors apart.
 */
#include "runtime/RuntimeError.h"

namespace {

const char* Describe(ErrorNumber number) {
  // There is no default label, so that a compiler can warn when a new enumerator has no text.
  switch (number) {
    case ErrorNumber::InvalidProcedureCall: return "Invalid procedure call or argument";
    case ErrorNumber::Overflow: return "Overflow";
    case ErrorNumber::SubscriptOutOfRange: return "Subscript out of range";
    case ErrorNumber::TypeMismatch: return "Type mismatch";
    case ErrorNumber::BadFileNameOrNumber: return "Bad file name or number";
    case ErrorNumber::FileNotFound: return "File not found";
    case ErrorNumber::PermissionDenied: return "Permission denied";
    case ErrorNumber::PathFileAccessError: return "Path/File access error";
    case ErrorNumber::ResourceNotFound: return "Resource with this identifier not found";
    case ErrorNumber::ObjectVariableNotSet: return "Object variable not set";
    case ErrorNumber::DuplicateKey:
      return "This key is already associated with an element of this collection";
    case ErrorNumber::ImageIndexOutOfBounds: return "Index out of bounds";
  }
  // Reached when a number cast to ErrorNumber matches no case, so what() has a text even then.
  return "Application-defined or object-defined error";
}

}  // namespace

RuntimeError::RuntimeError(ErrorNumber number)
    : std::runtime_error(Describe(number)), number_(static_cast<int32_t>(number)) {}

void Raise(ErrorNumber number) { throw RuntimeError(number); }
