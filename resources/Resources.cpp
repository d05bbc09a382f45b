/*
 * Finds a resource by a linear scan of the embedded table; the span returned points at the table's
 * own bytes, copying nothing.
 */
#include "resources/Resources.h"

#include "runtime/Text.h"

struct EmbeddedResource {
  const char* type;
  const char* name;
  const uint8_t* data;
  size_t size;
};

extern const EmbeddedResource kEmbeddedResources[];

std::optional<std::span<const uint8_t>> FindResource(std::string_view type, std::string_view name) {
  // An entry with a null type ends the table.
  for (const EmbeddedResource* r = kEmbeddedResources; r->type; ++r)
    if (EqualsIgnoreCase(r->type, type) && EqualsIgnoreCase(r->name, name))
      return std::span<const uint8_t>(r->data, r->size);
  return std::nullopt;
}
