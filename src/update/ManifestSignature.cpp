#include "update/ManifestSignature.h"

#include <ctime>

#include "http/TQAMInternetAccess.h"
#include "lmx/QuorlManifest/ParseQuorlManifest.h"
#include "update/HelperCB.h"
#include "update/MachineProbes.h"
#include "update/Minisign.h"
#include "update/QuorlFailure.h"
#include "update/QuorlLog.h"
#include "update/SignedQuestion.h"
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

// The signature's time against the clock and the last one accepted for the question: empty when
// acceptable.
std::string CheckSignatureTime(int64_t signedAt, int64_t accepted, uint32_t maxAgeDays) {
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
    if (signedAt < accepted) {
        return "it was signed at " + std::to_string(signedAt) +
               ", before the manifest accepted earlier (signed at " + std::to_string(accepted) +
               "); the update service may be serving an old manifest";
    }
    return {};
}

// Empty when every package of the manifest states its SHA-256 digest. A manifest that cannot be
// read passes here: reading it fails later with the binding's own words.
std::string CheckPackageDigests(const std::string& manifest) {
    if (manifest.empty()) return {};
    TqXmlQuorlManifest::CQuorl document;
    int errorCode = 0;
    std::string errorText;
    if (!TqXmlQuorlManifest::ParseQuorlManifest(document, manifest.c_str(), &errorCode, &errorText))
        return {};
    const auto& packages = document.QuorlPackage();
    for (size_t i = 0; i < packages.size(); ++i) {
        if (packages.item(i).SHA256().empty())
            return "its package " + packages.item(i).URL() +
                   " has no SHA-256 value (MD5 alone does not bind a package's bytes)";
    }
    return {};
}

}  // namespace

bool AcceptManifest(const QuorlRequestParameters& parameters, const std::string& manifestQuery,
                    const std::string& manifest, const InternetProxySettings* proxySettings,
                    const char* context, std::string* refusal) {
    const UpdateTrust trust = ReadUpdateTrust();
    for (const std::string& problem : trust.problems) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, context, "Update keys: %s.", problem.c_str());
    }
    if (trust.keys.empty()) {
        // The build names a key (its configuration refuses none), so only a key that could not
        // be read ends here: nothing can be checked, and nothing is taken unchecked.
        if (trust.allowUnsigned) return true;
        const std::string text = "The update manifest (" + Describe(parameters) +
                                 ") was refused: no update key could be read. Nothing was downloaded.";
        QuorlLog(LOG_LEVEL_ERROR, kQuorlTrustLogSystem, context, "%s", text.c_str());
        RecordQuorlFailure(QUORL_FAILURE_MANIFEST_REFUSED, manifestQuery, text);
        if (refusal) *refusal = text;
        return false;
    }

    auto refuse = [&](const std::string& why) {
        const std::string text = "The update manifest (" + Describe(parameters) + ") was refused: " + why +
                                 ". Nothing was downloaded.";
        QuorlLog(LOG_LEVEL_ERROR, kQuorlTrustLogSystem, context, "%s", text.c_str());
        RecordQuorlFailure(QUORL_FAILURE_MANIFEST_REFUSED, manifestQuery, text);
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
    auto refuseOrAllow = [&](const std::string& why) {
        return trust.allowUnsigned ? acceptUnsigned(why) : refuse(why);
    };

    // An empty answer means "nothing newer"; unsigned, anyone on the way could answer so for ever.
    const std::string emptyNote = manifest.empty() ? kEmptyAnswer : "";
    CHelperCB callback;
    std::string signature;
    uint32_t status = 0;
    if (!TQAMInternetAccess::TQPostURLReadResult(manifestQuery + "&signature=1", proxySettings, &callback,
                                                 signature, &status) ||
        signature.empty()) {
        return refuseOrAllow(emptyNote + "the update service sent no signature for it (HTTP status " +
                             std::to_string(status) + ")");
    }
    const MinisignVerification verified = VerifyMinisign(manifest, signature, trust.keys);
    if (!verified.valid) return refuseOrAllow(emptyNote + "its signature does not hold: " + verified.error);

    // A signature proves who signed, not what was asked: the vendor's manifest for another
    // product or package is as validly signed.
    const std::string osName = GetOSName();
    if (const std::string other = CheckSignedQuestion(verified.trustedComment, parameters, osName);
        !other.empty()) {
        return refuseOrAllow(emptyNote + other + " (trusted comment: " + verified.trustedComment + ")");
    }
    if (const std::string weak = CheckPackageDigests(manifest); !weak.empty()) return refuseOrAllow(weak);

    const std::string question = QuestionRecordName(parameters, osName);
    const int64_t accepted = AcceptedManifestTime(question, parameters.ProductId, parameters.PackageName);
    if (const std::string late = CheckSignatureTime(verified.timestamp, accepted, trust.maxManifestAgeDays);
        !late.empty()) {
        return refuse(late);
    }
    if (verified.timestamp > accepted && !RecordAcceptedManifestTime(question, verified.timestamp)) {
        QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, context,
                 "The signature time of the accepted manifest (%s) could not be recorded.",
                 Describe(parameters).c_str());
    }
    QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, context,
             manifest.empty() ? "The empty answer (nothing newer) for %s is signed by a trusted key (%s)."
                              : "The update manifest (%s) is signed by a trusted key (%s).",
             Describe(parameters).c_str(), verified.trustedComment.c_str());
    return true;
}

}  // namespace zavro::update
