# Debian's hardening, as dpkg-buildflags gives it with hardening=+all, for every target of a
# Linux build: fortified string and memory functions where the code is optimised (glibc
# refuses them at -O0), strong stack protectors, format checks, position-independent code,
# and relocations made read-only once resolved at start-up. The sanitizer build keeps its own
# instrumentation instead: AddressSanitizer replaces the fortified functions.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat
                    -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|amd64")
  add_compile_options(-fcf-protection)
endif()
if(NOT WIREWATCH_SANITIZE)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
