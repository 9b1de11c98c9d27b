// Signatures in minisign's format: the minisign tool's keys and signatures are accepted, ours
// are accepted by the tool, and anything changed after signing is refused with its reason.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "update/Minisign.h"

namespace zavro::update {
namespace {

using test::FindProgram;
using test::ReadFile;
using test::RunProgramSeparately;
using test::TempFolder;
using test::WriteFile;

// The message is signed through a file and passed directly to the verifier. The cases change it by
// one trailing space.
constexpr const char* kMessage = "<Manifest>a manifest's bytes</Manifest>\n";
// Tab-separated fields: the verifier must parse the timestamp field and return it as a number. The
// valid cases expect exactly this text and 1765584000.
constexpr const char* kTrustedComment = "timestamp:1765584000\tfile:Software.xml\thashed";

// Line `index` of a file's text, without its line end.
std::string LineOf(const std::string& text, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

// Keeps the text up to the line's start and from its line end on, so the replaced line keeps its
// line end. Giving "" leaves an empty line, as in the "no global signature" case.
std::string WithLine(const std::string& text, size_t index, const std::string& line) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(0, start) + line + text.substr(text.find('\n', start));
}

// The base64 text with one character changed, so its decoded bytes differ at that place.
std::string FlipBase64(std::string line, size_t index) {
    // Any character other than 'A' becomes 'A', and 'A' becomes 'B', so the character always
    // changes.
    line[index] = line[index] == 'A' ? 'B' : 'A';
    return line;
}

// A key pair made by the minisign tool, and a message signed with it.
class MinisignToolTest : public ::testing::Test {
protected:
    // -G generates the tool's key pair and -W stores the secret key without a password. The public
    // key is parsed with our own parser, so setup fails if that parser cannot read the tool's
    // format.
    void SetUp() override {
        minisign = FindProgram("minisign");
        ASSERT_FALSE(minisign.empty()) << "the minisign tool is missing (scripts/bootstrap installs it)";
        ASSERT_TRUE(WriteFile(folder.Child("message"), kMessage));
        ASSERT_EQ(Run({"-G", "-W", "-p", folder.Child("tool.pub"), "-s", folder.Child("tool.sec")}).exitCode,
                  0);
        std::string why;
        const auto key = ParseMinisignPublicKey(ReadFile(folder.Child("tool.pub")), &why);
        ASSERT_TRUE(key) << why;
        toolKey = *key;
    }

    // The tool's path is put in front as the program name, so callers pass only the tool's
    // arguments.
    test::ProgramOutput Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), minisign);
        return RunProgramSeparately(arguments);
    }

    // The tool's .minisig for the message, prehashed unless legacy.
    std::string ToolSignature(const std::string& trustedComment, bool legacy = false) {
        // The file is read back at once. A later call that reuses the same name does not change a
        // string returned earlier.
        const std::string signatureFile = folder.Child(legacy ? "legacy.minisig" : "prehashed.minisig");
        std::vector<std::string> arguments{
            "-S",          "-W", "-s",          folder.Child("tool.sec"), "-m", folder.Child("message"), "-x",
            signatureFile, "-t", trustedComment};
        if (legacy) arguments.push_back("-l");
        const auto result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return ReadFile(signatureFile);
    }

    TempFolder folder{"zavro-minisign"};
    std::string minisign;
    MinisignPublicKey toolKey;
};

TEST_F(MinisignToolTest, VerifiesTheToolsSignaturesAndRefusesAnythingChanged) {
    const std::string prehashed = ToolSignature(kTrustedComment);
    const std::string legacy = ToolSignature(kTrustedComment, true);
    // "ED" and "Ed" in base64.
    ASSERT_EQ(LineOf(prehashed, 1).substr(0, 2), "RU") << "the tool's default is the prehashed form";
    ASSERT_EQ(LineOf(legacy, 1).substr(0, 2), "RW") << "-l writes the legacy form";

    // otherKey comes from our own generator and has nothing to do with the tool's key. Giving
    // sameIdOtherKey the tool's key ID makes the lookup by ID succeed, so rejection must come from
    // the signature check ("does not match") rather than from "unknown key".
    const MinisignPublicKey otherKey = GenerateMinisignKeyPair().publicKey;
    MinisignPublicKey sameIdOtherKey = otherKey;
    sameIdOtherKey.keyId = toolKey.keyId;
    // Only the timestamp in the trusted comment changes. The message signature stays valid, and
    // the global signature, which covers the trusted comment, is what must catch it.
    const std::string tamperedComment =
        WithLine(prehashed, 2, "trusted comment: timestamp:1865584000\tfile:x");
    // The prehashed signature signs the message's 64-byte digest: labelled "Ed" (base64 "RW"),
    // it would be a valid legacy signature of a 64-byte message that nobody signed.
    std::string digest(crypto_generichash_BYTES_MAX, '\0');
    // crypto_generichash is libsodium's BLAKE2b. Here it is unkeyed, with the 64-byte maximum
    // output.
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(kMessage), std::string(kMessage).size(),
                       nullptr, 0);
    // Changing only the first two base64 characters changes the algorithm label and leaves the
    // signature bytes that follow it.
    const std::string relabelled = WithLine(prehashed, 1, "RW" + LineOf(prehashed, 1).substr(2));

    struct Case {
        const char* name;
        std::string message;
        std::string signature;
        std::vector<MinisignPublicKey> keys;
        std::string error;  // empty: valid
    };
    const std::vector<Case> cases{
        {"prehashed", kMessage, prehashed, {otherKey, toolKey}, ""},
        {"legacy", kMessage, legacy, {toolKey}, "legacy signature"},
        {"prehashed signature relabelled legacy, the digest as message",
         digest,
         relabelled,
         {toolKey},
         "legacy signature"},
        {"CRLF line ends",
         kMessage,
         WithLine(WithLine(prehashed, 1, LineOf(prehashed, 1) + "\r"), 3, LineOf(prehashed, 3) + "\r"),
         {toolKey},
         ""},
        {"no trusted key", kMessage, prehashed, {}, "signed by an unknown key"},
        {"another key", kMessage, prehashed, {otherKey}, "signed by an unknown key"},
        {"another key with the same id",
         kMessage,
         prehashed,
         {sameIdOtherKey},
         "the signature does not match"},
        {"changed message",
         std::string(kMessage) + " ",
         prehashed,
         {toolKey},
         "the signature does not match"},
        {"changed signature",
         kMessage,
         WithLine(prehashed, 1, FlipBase64(LineOf(prehashed, 1), 40)),
         {toolKey},
         "the signature does not match"},
        {"changed trusted comment",
         kMessage,
         tamperedComment,
         {toolKey},
         "the trusted comment does not match its signature"},
        {"changed global signature",
         kMessage,
         WithLine(prehashed, 3, FlipBase64(LineOf(prehashed, 3), 10)),
         {toolKey},
         "the trusted comment does not match its signature"},
        {"no timestamp",
         kMessage,
         ToolSignature("file:Software.xml\thashed"),
         {toolKey},
         "no timestamp in the trusted comment"},
        {"timestamp not a number",
         kMessage,
         ToolSignature("timestamp:17x\tfile:Software.xml"),
         {toolKey},
         "no timestamp in the trusted comment"},
        {"unknown algorithm",
         kMessage,
         WithLine(prehashed, 1, "WGQ" + LineOf(prehashed, 1).substr(3)),
         {toolKey},
         "the signature uses an algorithm other than Ed25519"},
        {"no untrusted comment",
         kMessage,
         prehashed.substr(prehashed.find('\n') + 1),
         {toolKey},
         "malformed"},
        {"no global signature", kMessage, WithLine(prehashed, 3, ""), {toolKey}, "malformed"},
        {"signature line not base64",
         kMessage,
         WithLine(prehashed, 1, "RUQ*" + LineOf(prehashed, 1).substr(4)),
         {toolKey},
         "malformed"},
        {"signature line too short",
         kMessage,
         WithLine(prehashed, 1, LineOf(prehashed, 1).substr(0, 96)),
         {toolKey},
         "malformed"},
        {"extra line", kMessage, prehashed + "trailing\n", {toolKey}, "malformed"},
        {"empty", kMessage, "", {toolKey}, "malformed"},
    };
    // Valid cases also check that the trusted comment and its timestamp come back parsed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MinisignVerification result = VerifyMinisign(c.message, c.signature, c.keys);
        if (c.error.empty()) {
            EXPECT_TRUE(result.valid) << result.error;
            EXPECT_EQ(result.trustedComment, kTrustedComment);
            EXPECT_EQ(result.timestamp, 1765584000);
        } else {
            EXPECT_FALSE(result.valid);
            EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        }
    }
}

TEST_F(MinisignToolTest, SignsWithTheToolsSecretKeyForTheTool) {
    std::string why;
    // Our parser reads the tool's unprotected secret key, and its key ID must equal the one read
    // from the tool's public key.
    const auto secretKey = ParseMinisignSecretKey(ReadFile(folder.Child("tool.sec")), &why);
    ASSERT_TRUE(secretKey) << why;
    EXPECT_EQ(secretKey->keyId, toolKey.keyId);
    // Without -x the tool looks for the signature at the message's name plus ".minisig", so it is
    // written there. The file name holds a line end on purpose.
    ASSERT_TRUE(WriteFile(folder.Child("message.minisig"),
                          SignMinisign(kMessage, *secretKey, 1765584000, "Software\n.xml")));

    // -H: only the prehashed form is accepted. The line end in the name must not end the comment.
    const auto verified = Run({"-V", "-H", "-p", folder.Child("tool.pub"), "-m", folder.Child("message")});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    // The tool prints the trusted comment. The line end in the file name appears as "_", so the
    // comment stays one line, and "hashed" marks the prehashed form.
    EXPECT_NE(verified.out.find("timestamp:1765584000\tfile:Software_.xml\thashed\n"), std::string::npos)
        << verified.out;

    // With one byte added to the message, the tool must refuse the signature that was made for the
    // unchanged message.
    ASSERT_TRUE(WriteFile(folder.Child("message"), std::string(kMessage) + " "));
    EXPECT_NE(Run({"-V", "-p", folder.Child("tool.pub"), "-m", folder.Child("message")}).exitCode, 0);
}

TEST_F(MinisignToolTest, OurKeyFilesWorkWithTheTool) {
    const MinisignKeyPair pair = GenerateMinisignKeyPair();
    // Key files are written in the tool's text format, so the tool reads both of them unchanged.
    ASSERT_TRUE(WriteFile(folder.Child("ours.pub"), MinisignPublicKeyFileText(pair.publicKey)));
    ASSERT_TRUE(WriteFile(folder.Child("ours.sec"), MinisignSecretKeyFileText(pair.secretKey)));

    // Our secret key signs with the tool; our verifier accepts the result with our public key.
    const auto signedByTool = Run(
        {"-S", "-W", "-s", folder.Child("ours.sec"), "-m", folder.Child("message"), "-t", kTrustedComment});
    // Signing with -S and no -x writes message.minisig next to the message, which is read back
    // just below.
    ASSERT_EQ(signedByTool.exitCode, 0) << signedByTool.err;
    std::string why;
    const auto publicKey = ParseMinisignPublicKey(ReadFile(folder.Child("ours.pub")), &why);
    ASSERT_TRUE(publicKey) << why;
    EXPECT_TRUE(VerifyMinisign(kMessage, ReadFile(folder.Child("message.minisig")), {*publicKey}).valid);

    // Our public key file, and its bare key line, verify with the tool what we signed.
    const auto secretKey = ParseMinisignSecretKey(ReadFile(folder.Child("ours.sec")), &why);
    ASSERT_TRUE(secretKey) << why;
    ASSERT_TRUE(WriteFile(folder.Child("message.minisig"),
                          SignMinisign(kMessage, *secretKey, 1765584000, "Software.xml")));
    const auto byFile = Run({"-V", "-p", folder.Child("ours.pub"), "-m", folder.Child("message")});
    EXPECT_EQ(byFile.exitCode, 0) << byFile.err;
    const std::string keyLine = LineOf(ReadFile(folder.Child("ours.pub")), 1);
    const auto byLine = Run({"-V", "-P", keyLine, "-m", folder.Child("message")});
    EXPECT_EQ(byLine.exitCode, 0) << byLine.err;
    EXPECT_TRUE(ParseMinisignPublicKey(keyLine, &why)) << why;
}

// Each case starts from a readable key and changes one thing, so the parser must reject it for
// that reason alone.
TEST_F(MinisignToolTest, RefusesUnusableSecretKeys) {
    const std::string toolSecret = ReadFile(folder.Child("tool.sec"));
    const std::string blob = LineOf(toolSecret, 1);
    const std::string ours = MinisignSecretKeyFileText(GenerateMinisignKeyPair().secretKey);
    // The cases below edit this blob's header and bytes, so they assume the tool wrote this form.
    ASSERT_EQ(blob.substr(0, 8), "RWQAAEIy") << "Ed, no key derivation, B2";
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    // The same flip at 90 gives different reasons for our key and the tool's key, as the case
    // names state. The checksum catches it when set; otherwise the halves check does. A public key
    // file fails on length, and a blob with no comment line fails on the missing first line.
    const std::vector<Case> cases{
        {"password-protected", WithLine(toolSecret, 1, "RWRTY0Iy" + blob.substr(8)),
         "protected by a password"},
        {"changed checksum", WithLine(toolSecret, 1, FlipBase64(blob, blob.size() - 12)),
         "checksum does not match"},
        {"changed secret half, checksum set", WithLine(ours, 1, FlipBase64(LineOf(ours, 1), 90)),
         "checksum does not match"},
        {"changed secret half, no checksum", WithLine(toolSecret, 1, FlipBase64(blob, 90)),
         "two halves do not belong together"},
        {"public key instead", ReadFile(folder.Child("tool.pub")), "expected length"},
        {"no comment line", blob + "\n", "not an untrusted comment line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(ParseMinisignSecretKey(c.text, &why));
        EXPECT_NE(why.find(c.error), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace zavro::update
