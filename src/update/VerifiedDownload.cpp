#include "update/VerifiedDownload.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "http/DownloadFile.h"
#include "http/TransferFailure.h"
#include "platform/LastError.h"
#include "update/PackageFile.h"
#include "update/QuorlLog.h"
#include "update/ReceivedDigests.h"
#include "update/ResumedTransfer.h"

namespace zavro::update {

namespace {

constexpr const char* kContext = "DownloadQuorlPackage";
constexpr uint32_t kCancelOffset = 10000;
// Room for the name in a temporary name that stays within the file system's 255 bytes.
constexpr size_t kTemporaryNameStemBytes = 200;

#define ERROR(...) QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, kContext, __VA_ARGS__)

std::string RandomHex(size_t digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string text;
    while (text.size() < digits) {
        unsigned value = random();
        for (int i = 0; i < 8 && text.size() < digits; ++i, value >>= 4) text += kHex[value & 0xF];
    }
    return text;
}

// ".<name>.<random>.part" beside the final file: hidden, and never the name of another download.
std::string TemporaryPathFor(const std::string& finalPath) {
    const size_t slash = finalPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    const std::string stem = CutUtf8(slash == std::string::npos ? finalPath : finalPath.substr(slash + 1),
                                     kTemporaryNameStemBytes);
    return folder + "." + stem + "." + RandomHex(16) + ".part";
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether downloads may go into folder; logs a refusal.
bool IsTrustedDownloadFolder(const std::string& folder) {
    // A trailing "/" would make lstat look through the link.
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (st.st_uid == ::geteuid() || st.st_uid == 0) return true;
    ERROR(
        "The download folder <%s> is a symbolic link owned by another user (uid %u); nothing is downloaded "
        "into it.",
        folder.c_str(), static_cast<unsigned>(st.st_uid));
    return false;
}

bool SameDigest(const std::string& computed, const std::string& expected) {
    return !computed.empty() && ::strcasecmp(computed.c_str(), expected.c_str()) == 0;
}

// Compares what was received with what the manifest states; logs the outcome of each check.
PackageDownloadResult CheckDigests(const std::optional<BodyDigests>& received,
                                   const ExpectedDigests& expected) {
    const BodyDigests computed = received.value_or(BodyDigests{});
    if (!SameDigest(computed.md5, expected.md5)) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "ValidateMD5",
                 "Md5(%s) of file failed validation. Download will not be processed.", computed.md5.c_str());
        return PackageDownloadResult::Md5Mismatch;
    }
    QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "ValidateMD5", "Md5 of file validated.");
    if (expected.sha256.empty()) return PackageDownloadResult::Verified;
    if (!SameDigest(computed.sha256, expected.sha256)) {
        QuorlLog(LOG_LEVEL_ERROR, kQuorlLogSystem, "ValidateSHA256",
                 "SHA-256(%s) of file failed validation. Download will not be processed.",
                 computed.sha256.c_str());
        return PackageDownloadResult::Sha256Mismatch;
    }
    QuorlLog(LOG_LEVEL_TRACE, kQuorlLogSystem, "ValidateSHA256", "SHA-256 of file validated.");
    return PackageDownloadResult::Verified;
}

// A failure of the download file itself: logged with the system's words, and kept as the
// thread's last transfer failure for a caller that tells the user.
void FileFailed(const std::string& path, const char* what, int fileErrno) {
    ERROR("The download file <%s> could not be %s, error [%d] (%s); it is removed.", path.c_str(), what,
          static_cast<int>(zavro::platform::ErrorFromErrno(fileErrno)), std::strerror(fileErrno));
    zavro::http::RecordFileFailure(path, std::strerror(fileErrno));
}

// Whether the file holds exactly the bytes that were digested, on the disk: fsync has written
// them out (a disk that reports a failure only now fails the download, before any rename), and
// the file's size is the number of bytes the digests cover. Logs a failure.
bool HoldsDigestedBytes(int fd, const std::string& path, uint64_t digestedBytes) {
    if (::fsync(fd) != 0) {
        FileFailed(path, "written to the disk", errno);
        return false;
    }
    const int64_t size = zavro::http::DownloadFileSize(fd);
    if (size < 0) {
        FileFailed(path, "measured", errno);
        return false;
    }
    if (static_cast<uint64_t>(size) == digestedBytes) return true;
    const std::string detail = "the file holds " + std::to_string(size) + " bytes, not the " +
                               std::to_string(digestedBytes) + " bytes received";
    ERROR("The download file <%s> does not hold what was received: %s; it is removed.", path.c_str(),
          detail.c_str());
    zavro::http::RecordFileFailure(path, detail);
    return false;
}

}  // namespace

PackageDownloadResult DownloadVerifiedFile(const std::string& url, const std::string& finalPath,
                                           const ExpectedDigests& expected, uint64_t maxBytes,
                                           TQAMInternetAccess::ITQAMInternetAccessCB& callback,
                                           const InternetProxySettings* proxySettings, uint32_t* status) {
    if (!IsTrustedDownloadFolder(FolderOf(finalPath))) return PackageDownloadResult::HttpFailure;

    const std::string temporaryPath = TemporaryPathFor(finalPath);
    // Kept open until the end, so that every attempt writes into this very file, whatever
    // happens to its name meanwhile.
    const int fd = http::CreateDownloadFile(temporaryPath);
    if (fd < 0) {
        const int openErrno = errno;
        ERROR("Open of download file <%s> failed with error [%d]. Download not performed.",
              temporaryPath.c_str(), static_cast<int>(zavro::platform::ErrorFromErrno(openErrno)));
        ERROR("The download file could not be opened: %s.", http::OpenFailureText(openErrno));
        return PackageDownloadResult::HttpFailure;
    }
    struct DescriptorCloser {
        int fd;
        ~DescriptorCloser() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};

    const bool withSha256 = !expected.sha256.empty();
    std::unique_ptr<ReceivedDigests> digests;
    zavro::http::TransferOptions options;
    options.maxBodyBytes = maxBytes;
    // A body that starts again from its first byte is digested again from its first byte.
    options.onBodyStart = [&digests, withSha256](uint64_t offset) {
        if (offset == 0 || !digests) digests = std::make_unique<ReceivedDigests>(withSha256);
    };
    options.onBodyWritten = [&digests](const char* data, size_t size) { digests->Add(data, size); };
    if (!SaveWithResume(url, temporaryPath, fd, options, callback, proxySettings, status)) {
        // The name was created by this call alone, so it is ours to remove.
        ::unlink(temporaryPath.c_str());
        return status && *status >= kCancelOffset ? PackageDownloadResult::Cancelled
                                                  : PackageDownloadResult::HttpFailure;
    }
    // The digests speak for the file only when it holds the very bytes they were computed on.
    if (!HoldsDigestedBytes(fd, temporaryPath, digests ? digests->Bytes() : 0)) {
        ::unlink(temporaryPath.c_str());
        return PackageDownloadResult::HttpFailure;
    }
    if (const PackageDownloadResult check =
            CheckDigests(digests ? digests->Finish() : std::nullopt, expected);
        check != PackageDownloadResult::Verified) {
        ::unlink(temporaryPath.c_str());
        return check;
    }
    if (::close(std::exchange(closer.fd, -1)) != 0) {
        FileFailed(temporaryPath, "closed", errno);
        ::unlink(temporaryPath.c_str());
        return PackageDownloadResult::HttpFailure;
    }
    // rename replaces whatever has the final name (a link itself, never its target) at once.
    if (::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        const uint32_t error = zavro::platform::ErrorFromErrno(errno);
        ERROR("The verified download could not be moved to <%s>, error [%d]; it is removed.",
              finalPath.c_str(), static_cast<int>(error));
        ::unlink(temporaryPath.c_str());
        return PackageDownloadResult::HttpFailure;
    }
    return PackageDownloadResult::Verified;
}

}  // namespace zavro::update
