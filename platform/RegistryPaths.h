#pragma once

// The registry keys that connection discovery reads, below HKEY_LOCAL_MACHINE: part of what the
// registry boundary holds, since a platform without Windows' own keys (the Linux network-card
// mirror) writes them for discovery to find.
namespace RegistryPaths {

// One subkey per network card ("1", "2", ...), each with ServiceName and Description.
inline constexpr const char* kNetworkCards =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards";
// The network class key: below it, "<ServiceName>\Connection" with Name, PnpInstanceID and
// ShowIcon.
inline constexpr const char* kNetworkClass =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";

}  // namespace RegistryPaths
