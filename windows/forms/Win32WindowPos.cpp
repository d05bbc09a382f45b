#include "windows/forms/Win32WindowPos.h"

#include "windows/forms/NativeWindowPos.h"

SetWindowPosFn Win32WindowPos::Function() {
  return NativeWindowPos::Set;
}
