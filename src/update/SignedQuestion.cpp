/*
 * Checks a signature's trusted comment against the request it should answer, and builds the names
 * that tie a signature to its question. RequestFields is the single table of expected values;
 * CheckSignedQuestion and QuestionRecordName both read it, so the keys a comment may name and the
 * parts of a record's name come from the same place.
 */
#include "update/SignedQuestion.h"

#include <map>

namespace zavro::update {
namespace {

constexpr std::string_view kHashedWord = "hashed";

// The value of each field the request can be held against, keyed by its name.
std::map<std::string, std::string, std::less<>> RequestFields(const QuorlRequestParameters& request,
                                                              std::string_view osName) {
    // The std::less<> comparator lets the map be searched with a string_view key without building
    // a string.
    return {
        {"file", SignedFileName(request)},
        {"stage", std::to_string(request.Stage)},
        {"language", request.Language},
        {"os", std::string(osName)},
    };
}

}  // namespace

std::string SignedFileName(const QuorlRequestParameters& request) {
    // ProductId 12 and PackageName "defs" give "12/defs.xml".
    return std::to_string(request.ProductId) + "/" + request.PackageName + ".xml";
}

std::string CheckSignedQuestion(std::string_view trustedComment, const QuorlRequestParameters& request,
                                std::string_view osName) {
    const auto expected = RequestFields(request, osName);
    std::map<std::string, std::string, std::less<>> named;
    bool timestampSeen = false;
    size_t start = 0;
    // The loop runs while start is at most the size, so the field after the last tab is read too;
    // a trailing tab or an empty comment leaves one empty field, which is skipped.
    while (start <= trustedComment.size()) {
        const size_t tab = trustedComment.find('\t', start);
        const size_t end = tab == std::string_view::npos ? trustedComment.size() : tab;
        const std::string_view field = trustedComment.substr(start, end - start);
        start = end + 1;
        if (field.empty() || field == kHashedWord) continue;
        // Only the first colon splits a field, so a value may itself contain colons.
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos)
            return "its trusted comment holds \"" + std::string(field) + "\", which is no key:value field";
        const std::string_view key = field.substr(0, colon);
        const std::string_view value = field.substr(colon + 1);
        // The timestamp's value is not checked here, only that it appears at most once.
        if (key == "timestamp") {
            if (timestampSeen) return "its trusted comment names the timestamp twice";
            timestampSeen = true;
            continue;
        }
        if (expected.find(key) == expected.end())
            return "its trusted comment holds the field \"" + std::string(key) +
                   "\", which this client does not know";
        if (!named.emplace(std::string(key), std::string(value)).second)
            return "its trusted comment names \"" + std::string(key) + "\" twice";
    }
    const auto file = named.find("file");
    // file is the one field every comment must carry; the other known fields are compared only
    // when present.
    if (file == named.end())
        return "its signature does not say what it answers (no file:" + expected.at("file") +
               " in its trusted comment); the publisher must sign it again";
    // The map yields keys in alphabetical order (file, language, os, stage), so the first mismatch
    // in that order is the one reported. For example, stage:3 against a request with Stage 2 gives
    // "its signature was made for stage 3, not for the stage asked (2)".
    for (const auto& [key, value] : named) {
        const std::string& asked = expected.at(key);
        if (value == asked) continue;
        std::string why = "its signature was made for " + key + " " + value + ", not for the " + key +
                          " asked (" + asked + ")";
        // Sites signed before signatures named the product give the bare file name.
        if (key == "file" && value.find('/') == std::string::npos)
            why += "; the publisher must sign it again (quorl-publish resign)";
        return why;
    }
    return {};
}

std::string QuestionRecordName(const QuorlRequestParameters& request, std::string_view osName) {
    // ProductId 12, package "defs", Stage 2 and Language "en" give "12/defs.xml stage:2
    // language:en os:" followed by the OS name.
    const auto fields = RequestFields(request, osName);
    return fields.at("file") + " stage:" + fields.at("stage") + " language:" + fields.at("language") +
           " os:" + fields.at("os");
}

}  // namespace zavro::update
