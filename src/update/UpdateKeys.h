#pragma once
// What the update client trusts: the public key compiled in and the keys and limits the machine's
// policy adds, read from the machine hive each time they are needed.

#include <cstdint>
#include <string>
#include <vector>

#include "update/Minisign.h"

namespace zavro::update {

// The compiled-in key file's text (empty when the build names none).
extern const char* const kCompiledUpdatePublicKey;

struct UpdateTrust {
    std::vector<MinisignPublicKey> keys;  // compiled in, then UpdatePublicKey's
    std::vector<std::string> problems;    // policy keys that could not be read, in plain words
    bool allowUnsigned = false;           // AllowUnsignedUpdates = 1
    uint32_t maxManifestAgeDays = 30;     // MaxManifestAgeDays; 0 turns the check off
};

UpdateTrust ReadUpdateTrust();

// The newest signature time accepted for a question (see SignedQuestion.h), 0 when none. Earlier
// versions kept one record per product and package ("<product>/<package>"); it still counts as
// the least for each of that package's questions, so that an upgrade does not forget it.
int64_t AcceptedManifestTime(const std::string& question, int32_t product, const std::string& package);
bool RecordAcceptedManifestTime(const std::string& question, int64_t timestamp);

}  // namespace zavro::update
