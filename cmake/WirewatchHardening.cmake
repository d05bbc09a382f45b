# Debian's hardening, as dpkg-buildflags gives it with hardening=+all, for every target of a
# Linux build: fortified string and memory functions where the code is optimised (glibc
# refuses them at -O0), strong stack protectors, format checks, and relocations made read-only
# once resolved at start-up. Debian's GCC makes position-independent executables by default, as
# the package's lintian check holds it to; asking for -fPIC here would put the static libraries'
# thread-local variables behind __tls_get_addr for nothing. The sanitizer build keeps its own
# instrumentation instead: AddressSanitizer replaces the fortified functions.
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
