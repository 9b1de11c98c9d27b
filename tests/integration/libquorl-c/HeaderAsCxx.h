#pragma once
// The entry points of libquorl as seen from a C++ translation unit.

#include <vector>

namespace zavro::test {

std::vector<const void*> QuorlEntryPointsFromCxx();

}  // namespace zavro::test
