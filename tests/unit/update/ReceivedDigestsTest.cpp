// The digests computed while a body arrives, against the known values and against the digests
// of the same bytes read back from a file, whatever pieces the body comes in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "support/TempFolder.h"
#include "update/FileDigest.h"
#include "update/ReceivedDigests.h"

namespace {

using zavro::update::ReceivedDigests;

std::optional<zavro::update::BodyDigests> DigestsInPieces(const std::string& body, size_t pieceBytes,
                                                          bool withSha256) {
    ReceivedDigests digests(withSha256);
    for (size_t at = 0; at < body.size(); at += pieceBytes)
        digests.Add(body.data() + at, std::min(pieceBytes, body.size() - at));
    return digests.Finish();
}

TEST(ReceivedDigests, KnownValues) {
    const struct {
        std::string body;
        const char* md5;
        const char* sha256;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E",
         "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72",
         "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto digests = DigestsInPieces(c.body, 1, true);
        ASSERT_TRUE(digests);
        EXPECT_EQ(digests->md5, c.md5);
        EXPECT_EQ(digests->sha256, c.sha256);
        const auto md5Only = DigestsInPieces(c.body, 1, false);
        ASSERT_TRUE(md5Only);
        EXPECT_EQ(md5Only->md5, c.md5);
        EXPECT_EQ(md5Only->sha256, "");
    }
}

// Far more pieces than the hashing thread may fall behind, in sizes that do not divide the
// body: a piece lost, repeated or taken out of order would change the digest.
TEST(ReceivedDigests, ManyPiecesMatchTheFileDigests) {
    std::string body(3 * 1024 * 1024 + 17, '\0');
    uint32_t state = 12345;
    for (char& c : body) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    zavro::test::TempFolder folder;
    const std::string file = folder.path() + "/body.bin";
    ASSERT_TRUE(zavro::test::WriteFile(file, body));
    const std::string md5 = zavro::update::Md5OfFile(file).value_or("");
    const std::string sha256 = zavro::update::Sha256OfFile(file).value_or("");
    ASSERT_EQ(md5.size(), 32u);
    ASSERT_EQ(sha256.size(), 64u);
    for (const size_t pieceBytes : {size_t{1000}, size_t{32767}, body.size()}) {
        SCOPED_TRACE(pieceBytes);
        const auto digests = DigestsInPieces(body, pieceBytes, true);
        ASSERT_TRUE(digests);
        EXPECT_EQ(digests->md5, md5);
        EXPECT_EQ(digests->sha256, sha256);
    }
}

}  // namespace
