#pragma once

#include <string>

// Where the descriptions of network interfaces are looked up; tests point these at a tree of
// their own.
struct DescriptionSources {
  std::string sysClassNet = "/sys/class/net";
  std::string udevData = "/run/udev/data";
};

// The description of a network interface: the device's model name where udev's hardware
// database knows it, else the name of the driver bound to the device, else the interface name.
// The interface table gives this text as a row's description, the network-card mirror as a
// card's Description.
std::string InterfaceDescription(const std::string& ifname);
std::string InterfaceDescription(const std::string& ifname, const DescriptionSources& sources);

// Whether a device (hardware, or a bus device such as virtio) stands behind the interface:
// /sys/class/net/NAME/device exists.
bool HasDevice(const std::string& ifname);
bool HasDevice(const std::string& ifname, const DescriptionSources& sources);

// A name that can stand for an interface in a path: not empty, no '/', not "." or "..", and
// no longer than the kernel allows (15 bytes).
bool IsInterfaceName(const std::string& ifname);
