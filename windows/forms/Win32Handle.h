#pragma once

#include <cstdint>

// Window and icon handles travel through the platform layer in 32 bits, as the 32-bit system
// gave them. The shell and the window manager hand out handles that fit, so on 64-bit Windows
// the full handle is the 32-bit value sign-extended.
inline void* NativeHandle(int32_t handle) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(handle));
}

inline int32_t HandleValue(const void* handle) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
}
