#include "update/ManifestSignature.h"

#include <ctime>

#include "http/TQAMInternetAccess.h"
#include "update/HelperCB.h"
#include "update/Minisign.h"
#include "update/QuorlLog.h"
#include "update/UpdateKeys.h"

namespace zavro::update {
namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
// Clocks differ; a signature up to a day ahead of ours is still taken.
constexpr int64_t kAllowedFutureSkew = kSecondsPerDay;
constexpr const char* kEmptyAnswer = "it is empty (\"nothing newer\") and ";

std::string Describe(const QuorlRequestParameters& parameters) {
    return "product " + std::to_string(parameters.ProductId) + ", package " + parameters.PackageName;
}

// The signature's time against the clock and the last accepted one: empty when acceptable.
std::string CheckSignatureTime(const QuorlRequestParameters& parameters, int64_t signedAt,
                               uint32_t maxAgeDays) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (signedAt - now > kAllowedFutureSkew) {
        return "it is signed " + std::to_string(signedAt - now) +
               " seconds ahead of this computer's clock (more than a day); check the clock";
    }
    if (maxAgeDays != 0 && now - signedAt > static_cast<int64_t>(maxAgeDays) * kSecondsPerDay) {
        return "it was signed " + std::to_string((now - signedAt) / kSecondsPerDay) +
               " days ago, more than the " + std::to_string(maxAgeDays) +
               " days allowed; the update service may be serving stale updates";
    }
    const int64_t accepted = AcceptedManifestTime(parameters.ProductId, parameters.PackageName);
    if (signedAt < accepted) {
        return "it was signed at " + std::to_string(signedAt) +
               ", before the manifest accepted earlier (signed at " + std::to_string(accepted) +
               "); the update service may be serving an old manifest";
    }
    return {};
}

// An empty answer says nothing of what it answers, so its signature must: the trusted comment
// names the product and package ("file:<product>/<package>.xml"), or the signature of one
// product's "nothing newer" could silence the updates of another.
bool NamesRequest(const std::string& trustedComment, const QuorlRequestParameters& parameters) {
    const std::string expected =
        "file:" + std::to_string(parameters.ProductId) + "/" + parameters.PackageName + ".xml";
    size_t start = 0;
    for (;;) {
        const size_t end = trustedComment.find('\t', start);
        if (trustedComment.compare(start, end == std::string::npos ? std::string::npos : end - start,
                                   expected) == 0)
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

}  // namespace

bool AcceptManifest(const QuorlRequestParameters& parameters, const std::string& manifestQuery,
                    const std::string& manifest, const InternetProxySettings* proxySettings,
                    const char* context, std::string* refusal) {
    const UpdateTrust trust = ReadUpdateTrust();
    for (const std::string& problem : trust.problems) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, context, "Update keys: %s.", problem.c_str());
    }
    if (trust.keys.empty()) return true;  // a build and machine that trust no key check nothing

    auto refuse = [&](const std::string& why) {
        const std::string text = "The update manifest (" + Describe(parameters) + ") was refused: " + why +
                                 ". Nothing was downloaded.";
        QuorlLog(LOG_LEVEL_ERROR, kQuorlTrustLogSystem, context, "%s", text.c_str());
        if (refusal) *refusal = text;
        return false;
    };
    auto acceptUnsigned = [&](const std::string& why) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, context,
                 "Warning: the update manifest (%s) is used although %s, because the policy "
                 "AllowUnsignedUpdates allows unsigned updates.",
                 Describe(parameters).c_str(), why.c_str());
        return true;
    };

    // An empty answer means "nothing newer"; unsigned, anyone on the way could answer so for ever.
    const bool emptyAnswer = manifest.empty();
    CHelperCB callback;
    std::string signature;
    uint32_t status = 0;
    if (!TQAMInternetAccess::TQPostURLReadResult(manifestQuery + "&signature=1", proxySettings, &callback,
                                                 signature, &status) ||
        signature.empty()) {
        const std::string why = std::string(emptyAnswer ? kEmptyAnswer : "") +
                                "the update service sent no signature for it (HTTP status " +
                                std::to_string(status) + ")";
        return trust.allowUnsigned ? acceptUnsigned(why) : refuse(why);
    }
    const MinisignVerification verified = VerifyMinisign(manifest, signature, trust.keys);
    if (!verified.valid) {
        const std::string why =
            std::string(emptyAnswer ? kEmptyAnswer : "") + "its signature does not hold: " + verified.error;
        return trust.allowUnsigned ? acceptUnsigned(why) : refuse(why);
    }
    if (emptyAnswer && !NamesRequest(verified.trustedComment, parameters)) {
        const std::string why = std::string(kEmptyAnswer) +
                                "its signature was not made for this product and package (" +
                                verified.trustedComment + ")";
        return trust.allowUnsigned ? acceptUnsigned(why) : refuse(why);
    }
    if (const std::string late = CheckSignatureTime(parameters, verified.timestamp, trust.maxManifestAgeDays);
        !late.empty()) {
        return refuse(late);
    }
    if (verified.timestamp > AcceptedManifestTime(parameters.ProductId, parameters.PackageName) &&
        !RecordAcceptedManifestTime(parameters.ProductId, parameters.PackageName, verified.timestamp)) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, context,
                 "The signature time of the accepted manifest (%s) could not be recorded.",
                 Describe(parameters).c_str());
    }
    QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, context,
             emptyAnswer ? "The empty answer (nothing newer) for %s is signed by a trusted key (%s)."
                         : "The update manifest (%s) is signed by a trusted key (%s).",
             Describe(parameters).c_str(), verified.trustedComment.c_str());
    return true;
}

}  // namespace zavro::update
