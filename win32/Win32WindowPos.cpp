/*
 * Hands out a static function, so the result does not depend on this object's lifetime.
 */
#include "win32/Win32WindowPos.h"

#include "win32/NativeWindowPos.h"

SetWindowPosFn Win32WindowPos::Function() {
  return NativeWindowPos::Set;
}
