#include "discovery/modEnum.h"

#include "registry/hsReg.h"
#include "runtime/SkipMode.h"

modEnum::modEnum(std::shared_ptr<RegistryApi> registry, OsServices& os,
                 SetWindowPosFn setWindowPos)
    : registry_(std::move(registry)), os_(os), setWindowPos_(std::move(setWindowPos)) {}

modEnum::~modEnum() = default;

// Discovery is not wired up yet.
void modEnum::EnumNetworkConnections(CIpHelper&, Control&) {}

void modEnum::SetTopMost(int32_t hWnd, bool topmost) {
  using namespace WindowPos;
  Skip([&] {
    setWindowPos_(hWnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                  SWP_NOMOVE | SWP_NOSIZE);
  });
}

int16_t modEnum::FileExists(const std::string&) { return 0; }

void modEnum::ExtractResourceFile(const std::string&, const std::string&) {}
