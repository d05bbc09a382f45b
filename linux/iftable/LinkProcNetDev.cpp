/*
 * Reads a /proc/net/dev style file line by line into name and counter pairs, leaving the numbers
 * to LinkCounters::FromProcNetDev.
 */
#include "linux/iftable/LinkProcNetDev.h"

#include <fstream>

std::optional<std::vector<std::pair<std::string, LinkCounters>>> ReadProcNetDev(
    const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<std::pair<std::string, LinkCounters>> links;
  std::string line;
  for (int header = 0; header < 2; ++header) std::getline(in, line);
  while (std::getline(in, line)) {
    // "  name: counters"; interface names hold no ':' and no space
    size_t colon = line.find(':');
    size_t start = line.find_first_not_of(' ');
    // A name that is empty or only spaces puts start at the colon, so it is skipped.
    if (colon == std::string::npos || start >= colon) continue;
    auto counters = LinkCounters::FromProcNetDev(std::string_view(line).substr(colon + 1));
    if (counters) links.emplace_back(line.substr(start, colon - start), *counters);
  }
  // Reaching the end of the file does not set badbit; a read error does.
  if (in.bad()) return std::nullopt;
  return links;
}
