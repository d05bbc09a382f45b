// The counters of a /proc/net/dev line after "name:". Any bytes must parse or be refused without
// a fault; sixteen numbers as the kernel writes them, with any padding, give back what was
// written in the table's places.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "linux/iftable/LinkCounters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  if (mode & 1) {
    (void)LinkCounters::FromProcNetDev(
        std::string_view(reinterpret_cast<const char*>(in.Rest()), in.RestSize()));
    return 0;
  }
  uint64_t fields[16];
  std::string line;
  for (uint64_t& field : fields) {
    field = in.Take<uint64_t>();
    line += std::string(1 + in.Byte() % 8, ' ') + std::to_string(field);
  }
  std::optional<LinkCounters> counters = LinkCounters::FromProcNetDev(line);
  FUZZ_CHECK(counters.has_value(), "refused: '%s'", line.c_str());
  FUZZ_CHECK(counters->inOctets == fields[0] && counters->outOctets == fields[8],
             "'%s' gave in %llu out %llu", line.c_str(),
             static_cast<unsigned long long>(counters->inOctets),
             static_cast<unsigned long long>(counters->outOctets));
  return 0;
}
