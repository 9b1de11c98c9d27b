/*
 * Decides which update signing keys are trusted and records, per signed question, the newest
 * accepted manifest signature time, all under the machine hive. ReadUpdateTrust starts from the
 * compiled-in key, then adds the policy's listed keys and limits; an unreadable key becomes a
 * problem, not a failure. Accepted times are QWORDs in one key, one per question.
 */
#include "update/UpdateKeys.h"

#include <algorithm>

#include "platform/Registry.h"

namespace zavro::update {
namespace {

using namespace zavro::platform;

constexpr const char* kPolicyKey = "Software\\Policies\\Ostrel Software\\ZAVRO";
constexpr const char* kAcceptedKey = "Software\\Ostrel Software\\ZAVRO\\Update\\AcceptedManifests";

// Splits on ";", trims spaces, tabs and line breaks, and drops blank pieces: "a; ;b " gives "a"
// and "b". Looping while start <= size handles the piece after the last ";", and a missing ";" is
// clamped to the end.
std::vector<std::string> SplitKeyList(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        std::string part = text.substr(start, end - start);
        const size_t first = part.find_first_not_of(" \t\r\n");
        if (first != std::string::npos) {
            part = part.substr(first, part.find_last_not_of(" \t\r\n") - first + 1);
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// Product 3 and package "defs" give "3/defs".
std::string LegacyAcceptedValueName(int32_t product, const std::string& package) {
    return std::to_string(product) + "/" + package;
}

// A missing or unreadable value counts as 0, the same as "none accepted".
int64_t AcceptedValue(const RegistryKey& key, const std::string& name) {
    uint64_t value = 0;
    if (key.QueryQWord(name, value) != ERROR_SUCCESS) return 0;
    return static_cast<int64_t>(value);
}

}  // namespace

UpdateTrust ReadUpdateTrust() {
    UpdateTrust trust;
    std::string why;
    if (const std::string compiled = kCompiledUpdatePublicKey; !compiled.empty()) {
        if (auto key = ParseMinisignPublicKey(compiled, &why)) {
            trust.keys.push_back(*key);
        } else {
            trust.problems.push_back("the built-in update key cannot be read: " + why);
        }
    }
    RegistryKey policy;
    // Without the policy key, only the compiled-in key and the defaults apply.
    if (RegistryKey::Open(RegistryHive::LocalMachine, kPolicyKey, policy) != ERROR_SUCCESS) return trust;
    std::string listed;
    if (policy.QueryString("UpdatePublicKey", listed) == ERROR_SUCCESS) {
        for (const std::string& line : SplitKeyList(listed)) {
            if (auto key = ParseMinisignPublicKey(line, &why)) {
                trust.keys.push_back(*key);
            } else {
                trust.problems.push_back("the policy key <" + line + "> cannot be read: " + why);
            }
        }
    }
    uint32_t value = 0;
    // Any value other than 1 leaves unsigned updates refused.
    if (policy.QueryDWord("AllowUnsignedUpdates", value) == ERROR_SUCCESS) trust.allowUnsigned = value == 1;
    if (policy.QueryDWord("MaxManifestAgeDays", value) == ERROR_SUCCESS) trust.maxManifestAgeDays = value;
    return trust;
}

int64_t AcceptedManifestTime(const std::string& question, int32_t product, const std::string& package) {
    RegistryKey key;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kAcceptedKey, key) != ERROR_SUCCESS) return 0;
    // The larger of the two wins, so an old per-package record still acts as a floor for each
    // question.
    return std::max(AcceptedValue(key, question),
                    AcceptedValue(key, LegacyAcceptedValueName(product, package)));
}

bool RecordAcceptedManifestTime(const std::string& question, int64_t timestamp) {
    RegistryKey key;
    return RegistryKey::Create(RegistryHive::LocalMachine, kAcceptedKey, key) == ERROR_SUCCESS &&
           key.SetQWord(question, static_cast<uint64_t>(timestamp)) == ERROR_SUCCESS;
}

}  // namespace zavro::update
