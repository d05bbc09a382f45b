#pragma once

#include <cstdint>
#include <string>
#include <utility>

// One row of the interface table as 22 properties, and the link's speed in 64 bits. The accessors
// store and return values and nothing more; text is held by value, and taken by value so that a new
// text moves in. LastChange is an OLE Automation date: days since 30 December 1899, the fraction
// giving the time of day.
class CInterface {
 public:
  /// Contains a description of the interface.
  const std::string& InterfaceDescription() const { return mInterfaceDescription; }
  void InterfaceDescription(std::string strNewValue) {
    mInterfaceDescription = std::move(strNewValue);
  }

  /// Specifies the output queue length.
  int32_t OutputQueueLength() const { return mOutputQueueLength; }
  void OutputQueueLength(int32_t lngNewValue) { mOutputQueueLength = lngNewValue; }

  /// Specifies the number of outgoing packets that were discarded because of errors.
  int32_t OutgoingErrors() const { return mOutgoingErrors; }
  void OutgoingErrors(int32_t lngNewValue) { mOutgoingErrors = lngNewValue; }

  /// Specifies the number of outgoing packets that were discarded even though they did not have
  /// errors.
  int32_t DiscardedOutgoingPackets() const { return mDiscardedOutgoingPackets; }
  void DiscardedOutgoingPackets(int32_t lngNewValue) { mDiscardedOutgoingPackets = lngNewValue; }

  /// Specifies the number of non-unicast packets sent through this interface. Broadcast and
  /// multicast packets are included.
  int32_t NonunicastPacketsSent() const { return mNonunicastPacketsSent; }
  void NonunicastPacketsSent(int32_t lngNewValue) { mNonunicastPacketsSent = lngNewValue; }

  /// Specifies the number of unicast packets sent through this interface.
  int32_t UnicastPacketsSent() const { return mUnicastPacketsSent; }
  void UnicastPacketsSent(int32_t lngNewValue) { mUnicastPacketsSent = lngNewValue; }

  /// Specifies the number of octets of data sent through this interface.
  int32_t OctetsSent() const { return mOctetsSent; }
  void OctetsSent(int32_t lngNewValue) { mOctetsSent = lngNewValue; }

  /// Specifies the number of incoming packets that were discarded because the protocol was unknown.
  int32_t UnknownProtocolPackets() const { return mUnknownProtocolPackets; }
  void UnknownProtocolPackets(int32_t lngNewValue) { mUnknownProtocolPackets = lngNewValue; }

  /// Specifies the number of incoming packets that were discarded because of errors.
  int32_t IncomingErrors() const { return mIncomingErrors; }
  void IncomingErrors(int32_t lngNewValue) { mIncomingErrors = lngNewValue; }

  /// Specifies the number of incoming packets that were discarded even though they did not have
  /// errors.
  int32_t DiscardedIncomingPackets() const { return mDiscardedIncomingPackets; }
  void DiscardedIncomingPackets(int32_t lngNewValue) { mDiscardedIncomingPackets = lngNewValue; }

  /// Specifies the number of non-unicast packets received through this interface. Broadcast and
  /// multicast packets are included.
  int32_t NonunicastPacketsReceived() const { return mNonunicastPacketsReceived; }
  void NonunicastPacketsReceived(int32_t lngNewValue) { mNonunicastPacketsReceived = lngNewValue; }

  /// Specifies the Maximum Transmission Unit (MTU).
  int32_t MaximumTransmissionUnit() const { return mMaximumTransmissionUnit; }
  void MaximumTransmissionUnit(int32_t lngNewValue) { mMaximumTransmissionUnit = lngNewValue; }

  /// Specifies the number of unicast packets received through this interface.
  int32_t UnicastPacketsReceived() const { return mUnicastPacketsReceived; }
  void UnicastPacketsReceived(int32_t lngNewValue) { mUnicastPacketsReceived = lngNewValue; }

  /// Specifies the number of octets of data received through this interface.
  int32_t OctetsReceived() const { return mOctetsReceived; }
  void OctetsReceived(int32_t lngNewValue) { mOctetsReceived = lngNewValue; }

  /// Specifies the last time the operational status changed.
  double LastChange() const { return mLastChange; }
  void LastChange(double datNewValue) { mLastChange = datNewValue; }

  /// Specifies the operational status of the interface.
  int32_t OperationalStatus() const { return mOperationalStatus; }
  void OperationalStatus(int32_t NewValue) { mOperationalStatus = NewValue; }

  /// Specifies the interface is administratively enabled or disabled.
  int32_t AdminStatus() const { return mAdminStatus; }
  void AdminStatus(int32_t NewValue) { mAdminStatus = NewValue; }

  /// Specifies the physical address of the adapter for this interface.
  const std::string& AdapterAddress() const { return mAdapterAddress; }
  void AdapterAddress(std::string strNewValue) { mAdapterAddress = std::move(strNewValue); }

  /// Specifies the speed of the interface in bits per second.
  int32_t Speed() const { return mSpeed; }
  void Speed(int32_t lngNewValue) { mSpeed = lngNewValue; }

  /// Specifies the speed of the interface in bits per second, as wide as the platform gives
  /// it: today's links pass the 32 bits of Speed (2.5 Gb/s reads there as a negative number).
  uint64_t LinkSpeed() const { return mLinkSpeed; }
  void LinkSpeed(uint64_t lngNewValue) { mLinkSpeed = lngNewValue; }

  /// Specifies the type of interface.
  int32_t InterfaceType() const { return mInterfaceType; }
  void InterfaceType(int32_t NewValue) { mInterfaceType = NewValue; }

  /// Specifies the index that identifies the interface.
  int32_t InterfaceIndex() const { return mInterfaceIndex; }
  void InterfaceIndex(int32_t lngNewValue) { mInterfaceIndex = lngNewValue; }

  /// String that contains the name of the interface.
  const std::string& InterfaceName() const { return mInterfaceName; }
  void InterfaceName(std::string strNewValue) { mInterfaceName = std::move(strNewValue); }

 private:
  // Storage in the reverse order of the properties.
  std::string mInterfaceName{};
  int32_t mInterfaceIndex = 0;
  int32_t mInterfaceType = 0;
  uint64_t mLinkSpeed = 0;
  int32_t mSpeed = 0;
  std::string mAdapterAddress{};
  int32_t mAdminStatus = 0;
  int32_t mOperationalStatus = 0;
  double mLastChange = 0;
  int32_t mOctetsReceived = 0;
  int32_t mUnicastPacketsReceived = 0;
  int32_t mMaximumTransmissionUnit = 0;
  int32_t mNonunicastPacketsReceived = 0;
  int32_t mDiscardedIncomingPackets = 0;
  int32_t mIncomingErrors = 0;
  int32_t mUnknownProtocolPackets = 0;
  int32_t mOctetsSent = 0;
  int32_t mUnicastPacketsSent = 0;
  int32_t mNonunicastPacketsSent = 0;
  int32_t mDiscardedOutgoingPackets = 0;
  int32_t mOutgoingErrors = 0;
  int32_t mOutputQueueLength = 0;
  std::string mInterfaceDescription{};
};
