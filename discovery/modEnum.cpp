#include "discovery/modEnum.h"

#include "discovery/CaptionText.h"
#include "platform/DeviceInstanceId.h"
#include "platform/RegistryPaths.h"
#include "registry/hsReg.h"
#include "runtime/CommandLine.h"
#include "runtime/Narrow.h"
#include "runtime/NumberFormat.h"
#include "runtime/SkipMode.h"
#include "runtime/Text.h"

namespace {

constexpr int32_t HKEY_LOCAL_MACHINE = Registry::HKEY_LOCAL_MACHINE;
using RegistryPaths::kNetworkCards;
using RegistryPaths::kNetworkClass;

// What the label calls a connection that has no name of its own.
constexpr char kFallbackName[] = "Local Area Network";

// A line feed, " (", the speed in whole megabits per second and " Mbps)". The speed is the
// link's in 64 bits: today's links are faster than the table's 32-bit field can say.
std::string SpeedText(uint64_t Speed) {
  return "\n (" + FormatWhole(static_cast<double>(Speed) / 1000000.0) + " Mbps)";
}

// Every "\\" becomes "\", scanning from the left with pairs not overlapping.
std::string CollapseBackslashPairs(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
  }
  return out;
}

// The description test: the interface's trimmed description begins with the card's. Like a
// search for the card's text at position 1, an empty interface description never qualifies.
bool DescriptionQualifies(const std::string& InterfaceDescription, const std::string& Description) {
  std::string strInterface = Trim(InterfaceDescription);
  return !strInterface.empty() && strInterface.starts_with(Trim(Description));
}

}  // namespace

modEnum::modEnum(std::shared_ptr<RegistryApi> registry, OsServices& os, SetWindowPosFn setWindowPos)
    : registry_(std::move(registry)), os_(os), setWindowPos_(std::move(setWindowPos)) {}

modEnum::~modEnum() = default;

hsReg& modEnum::Reg() {
  if (!reg_) reg_ = std::make_unique<hsReg>(registry_);
  return *reg_;
}

void modEnum::EnumNetworkConnections(CIpHelper& IpHelper, Control& lblType) {
  std::vector<std::string> strCards{std::string()};
  Skip([&] { PrepareDevconPath(); });
  ReadCardNames(strCards);

  bool noCards = SkipTest([&] { return strCards.empty() || Trim(strCards.at(0)).empty(); });
  if (!noCards) {
    std::vector<NetworkConnection> Connections;
    Skip([&] { Connections = ReadCards(strCards); });
    for (NetworkConnection& Connection : Connections) ReadConnection(Connection, IpHelper, lblType);
  }
  ShowFallback(IpHelper, lblType);
}

void modEnum::PrepareDevconPath() {
  DevconPath = CollapseBackslashPairs(os_.Environ("windir") + "\\system32\\devcon.exe");
}

// A card list that cannot be enumerated leaves strCards as it was.
void modEnum::ReadCardNames(std::vector<std::string>& strCards) {
  int32_t hKey = 0;
  Skip([&] { hKey = Reg().OpenKey(HKEY_LOCAL_MACHINE, kNetworkCards); });
  Skip([&] { strCards = Reg().EnumKey(hKey); });
  Skip([&] { Reg().CloseKey(hKey); });
}

std::vector<NetworkConnection> modEnum::ReadCards(const std::vector<std::string>& strCards) {
  std::vector<NetworkConnection> Connections(strCards.size());
  for (size_t i = 0; i < strCards.size(); ++i) {
    NetworkConnection& Card = Connections[i];
    int32_t hKey = 0;
    Skip([&] { hKey = Reg().OpenKey(HKEY_LOCAL_MACHINE, kNetworkCards + ("\\" + strCards[i])); });
    Skip([&] { Card.ServiceName = Reg().QueryValue(hKey, "ServiceName"); });
    Skip([&] { Card.Description = Reg().QueryValue(hKey, "Description"); });
    Skip([&] { Reg().CloseKey(hKey); });
  }
  return Connections;
}

void modEnum::ReadConnection(NetworkConnection& Connection, CIpHelper& IpHelper, Control& lblType) {
  int32_t hKey = 0;
  Skip([&] {
    hKey = Reg().OpenKey(HKEY_LOCAL_MACHINE, std::string(kNetworkClass) + "\\" +
                                                 Connection.ServiceName + "\\Connection");
  });
  Skip([&] { Connection.Name = Reg().QueryValue(hKey, "Name"); });
  Skip([&] { Connection.PnpInstanceID = Reg().QueryValue(hKey, "PnpInstanceID"); });
  Skip([&] { Connection.ShowIcon = Narrow<int16_t>(Reg().QueryValueLong(hKey, "ShowIcon")); });
  if (Connection.ShowIcon != 0) SuppressIcon(hKey, Connection);

  int32_t count = 0;
  Skip([&] { count = IpHelper.Interfaces()->Count(); });
  for (int32_t j = 1; j <= count; ++j) MatchInterface(Connection, j, IpHelper, lblType);
  Skip([&] { Reg().CloseKey(hKey); });
}

// Each property comes from a fresh read of the table, and a test that fails counts as passed:
// a position that has gone since the count was taken qualifies as connected, without speed.
void modEnum::MatchInterface(const NetworkConnection& Connection, int32_t j, CIpHelper& IpHelper,
                             Control& lblType) {
  auto Item = [&] { return IpHelper.Interfaces()->Item(j); };
  if (!SkipTest([&] {
        return DescriptionQualifies(Item()->InterfaceDescription(), Connection.Description);
      }))
    return;
  if (!SkipTest([&] { return Item()->OperationalStatus() > 3; })) return;
  // A name that is blank, or could not be read, would leave the label's first line empty; one
  // from outside may carry controls that turn the speed text after it.
  Skip([&] {
    const std::string Name = CaptionText::PlainName(Connection.Name);
    lblType.Caption(Trim(Name).empty() ? kFallbackName : Name);
  });
  if (SkipTest([&] { return Item()->LinkSpeed() > 0; }))
    Skip([&] { lblType.Caption(lblType.Caption() + SpeedText(Item()->LinkSpeed())); });
}

void modEnum::ShowFallback(CIpHelper& IpHelper, Control& lblType) {
  if (SkipTest([&] { return Trim(lblType.Caption()).empty(); }))
    Skip([&] {
      lblType.Caption(kFallbackName + SpeedText(IpHelper.Interfaces()->Item(1)->LinkSpeed()));
    });
}

// Runs with the connection key still open. The restart is started whatever happened to the
// value and the tool file; its outcome is never looked at. The tool is started by its full path,
// with no command processor: nothing in the current folder or on the path can stand in for it,
// and the instance ID, a registry value, reaches it as one argument that nothing else parses.
// An ID that the tool would refuse is not given to it.
void modEnum::SuppressIcon(int32_t hKey, const NetworkConnection& Connection) {
  Skip([&] { Reg().SetValueLong(hKey, 0, "ShowIcon"); });
  if (SkipTest([&] { return FileExists(DevconPath) == 0; }))
    Skip([&] { ExtractResourceFile("DEVCON.EXE", DevconPath); });
  if (!DeviceInstanceId::Problem(Connection.PnpInstanceID).empty()) return;
  Skip([&] {
    os_.Shell(JoinCommandLine({DevconPath, "restart", "@" + Connection.PnpInstanceID}),
              ShellWindowStyles::vbHide);
  });
}

void modEnum::SetTopMost(int32_t hWnd, bool topmost) {
  using namespace WindowPos;
  Skip([&] {
    setWindowPos_(hWnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                  SWP_NOMOVE | SWP_NOSIZE);
  });
}

int16_t modEnum::FileExists(const std::string& path) {
  try {
    os_.GetAttr(path);
    return -1;
  } catch (...) {
    return 0;
  }
}

void modEnum::ExtractResourceFile(const std::string& name, const std::string& path) {
  std::vector<uint8_t> bytes;
  int32_t fileNumber = 0;
  Skip([&] { bytes = os_.LoadResData(name, "CUSTOM"); });
  Skip([&] { fileNumber = os_.OpenBinaryForWrite(path); });
  Skip([&] { os_.Put(fileNumber, bytes); });
  Skip([&] { os_.Close(fileNumber); });
}
