#pragma once
// Bounds that keep hostile input from taking unbounded time or memory.

#include <cstddef>

namespace lmx::limits {

// Declared entities may expand into at most this much text per document (the replacement
// text of every expansion counts, nested ones included), so that a small document cannot
// unfold into gigabytes. A budget that grows with the document keeps legitimate use open.
inline constexpr size_t kEntityExpansionBase = size_t{1} << 20;
inline constexpr size_t kEntityExpansionPerInputByte = 4;
inline constexpr size_t kEntityExpansionCeiling = size_t{64} << 20;

// Entities referring to entities may nest this deep.
inline constexpr size_t kEntityNesting = 32;

}  // namespace lmx::limits
