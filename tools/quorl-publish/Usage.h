#pragma once
// What quorl-publish --help prints: both commands and the catalog format.

namespace zavro::publish {

extern const char* const kHelpText;

}  // namespace zavro::publish
