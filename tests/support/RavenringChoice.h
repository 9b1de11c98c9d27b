#pragma once
// The community-sharing choice the product service keeps in its service configuration, read and
// changed with build/bin/tqam as an operator would, on the bus ZAVRO_SERVICE_BUS names.

#include <optional>
#include <ostream>
#include <string>

namespace zavro::test {

struct RavenringChoice {
    bool optIn = false;        // OptInToRavenring
    bool uploadFiles = false;  // OptInToRavenringUploadFiles
    bool operator==(const RavenringChoice&) const = default;
};
void PrintTo(const RavenringChoice& choice, std::ostream* out);

// The choice in the document the service holds; nullopt, with the reason in error, when tqam cannot
// read it.
std::optional<RavenringChoice> StoredRavenringChoice(std::string& error);

// Puts the choice into the service's document, everything else as it is, and hands the document
// back to the service (through a file in folder). False with the reason in error.
bool StoreRavenringChoice(const RavenringChoice& choice, const std::string& folder, std::string& error);

}  // namespace zavro::test
