// The update manifest and ParseQuorlManifest.
#include <gtest/gtest.h>

#include "LmxTestSupport.h"
#include "lmx/QuorlManifest/ParseQuorlManifest.h"
#include "lmx/Serialization.h"

namespace {

using TqXmlQuorlManifest::CQuorl;
using TqXmlQuorlManifest::CQuorlPackage;
using TqXmlQuorlManifest::ParseQuorlManifest;

// Builds a package from raw attribute text. The default child is a complete QuorlPackageType, so a
// case only passes its own type text when it tests that child.
std::string Package(std::string_view attributes,
                    std::string_view type = "<QuorlPackageType PackageType=\"S\" Language=\"en\"/>") {
    return "<QuorlPackage " + std::string(attributes) + ">" + std::string(type) + "</QuorlPackage>";
}

// These attributes make a package that parses cleanly. Each failing case changes one of them
// through WithAttribute or appends one more.
const std::string kGood =
    "MinVersion=\"1\" PackageVersion=\"2\" URL=\"u\" MD5=\"m\" FileSize=\"12\" ReleaseDate=\"d\" "
    "IsIncrementalPackage=\"1\"";

// Replaces the quoted value of an attribute that must already be in kGood. For FileSize, start is
// 8 + 2 characters past the match, just after the opening quote. end is the next quote, so "12"
// becomes the given value.
std::string WithAttribute(std::string_view name, std::string_view value) {
    std::string attributes = kGood;
    const size_t at = attributes.find(std::string(name) + "=\"");
    const size_t start = at + name.size() + 2, end = attributes.find('"', start);
    return attributes.replace(start, end - start, value);
}

TEST(QuorlManifest, FixtureParses) {
    const std::string text = lmx::test::ReadFixture("Quorl.xml");
    CQuorl manifest;
    int code = -1;
    std::string error;
    // The error text is streamed on failure so the report shows up in the test output.
    ASSERT_TRUE(ParseQuorlManifest(manifest, text.c_str(), &code, &error)) << error;
    ASSERT_EQ(manifest.QuorlPackage().size(), 2u);
    const CQuorlPackage& first = manifest.QuorlPackage().item(0);
    EXPECT_EQ(first.PackageVersion(), "5.1.2");
    EXPECT_EQ(first.FileSize(), 1048576);
    EXPECT_EQ(first.QuorlPackageType().PackageTypeData(), "minOS=5.1;minID=100;maxID=900");
    const CQuorlPackage& second = manifest.QuorlPackage().item(1);
    EXPECT_EQ(second.FileSize(), 2048);
    EXPECT_EQ(second.IsIncrementalPackage(), 1);
    // The second package's type element has no PackageTypeData attribute, so it reads as absent.
    EXPECT_FALSE(second.QuorlPackageType().HasPackageTypeData());
}

// Each case gives a document, the expected code and, on failure, the item the report must name.
// FileSize one past the int32 maximum fails while -1 passes. SHA256 passes only with exactly 64
// hex digits. A repeated MD5 fails. Unknown attributes and elements are skipped, even nested ones.
TEST(QuorlManifest, Cases) {
    const struct {
        const char* label;
        std::string document;
        int code;
        const char* item;
    } cases[] = {
        {"empty_root", "<Quorl/>", 0, ""},
        {"empty_root_with_end_tag", "<Quorl Extra=\"1\"></Quorl>", 0, ""},
        {"missing_md5",
         "<Quorl>" +
             Package("MinVersion=\"1\" PackageVersion=\"2\" URL=\"u\" FileSize=\"1\" ReleaseDate=\"d\" "
                     "IsIncrementalPackage=\"0\"") +
             "</Quorl>",
         25, "QuorlPackage"},
        {"type_without_language",
         "<Quorl>" + Package(kGood, "<QuorlPackageType PackageType=\"S\"/>") + "</Quorl>", 25,
         "QuorlPackageType"},
        {"file_size_too_big", "<Quorl>" + Package(WithAttribute("FileSize", "2147483648")) + "</Quorl>", 36,
         "FileSize"},
        {"file_size_minus_one", "<Quorl>" + Package(WithAttribute("FileSize", "-1")) + "</Quorl>", 0, ""},
        {"incremental_as_word",
         "<Quorl>" + Package(WithAttribute("IsIncrementalPackage", "true")) + "</Quorl>", 35,
         "IsIncrementalPackage"},
        {"other_root", "<Manifest/>", 16, "Manifest"},
        {"sha256_63_digits",
         "<Quorl>" + Package(kGood + " SHA256=\"" + std::string(63, 'a') + "\"") + "</Quorl>", 35, "SHA256"},
        {"sha256_65_digits",
         "<Quorl>" + Package(kGood + " SHA256=\"" + std::string(65, 'a') + "\"") + "</Quorl>", 35, "SHA256"},
        {"sha256_not_hex",
         "<Quorl>" + Package(kGood + " SHA256=\"" + std::string(63, '0') + "g\"") + "</Quorl>", 35, "SHA256"},
        {"sha256_empty", "<Quorl>" + Package(kGood + " SHA256=\"\"") + "</Quorl>", 35, "SHA256"},
        {"md5_twice", "<Quorl>" + Package(kGood + " MD5=\"n\"") + "</Quorl>", 3, "MD5"},
        {"unknown_things_skipped",
         "<Quorl><Head/>" +
             Package(kGood + " Mirror=\"x\"",
                     "<QuorlPackageType PackageType=\"S\" Language=\"en\" "
                     "Os=\"x\"><In/></QuorlPackageType><Extra><Deep>t</Deep></Extra>") +
             "</Quorl>",
         0, ""},
        {"text_after_package_type", "<Quorl>" + Package(kGood) + "<QuorlPackage/>junk</Quorl>", 25,
         "QuorlPackage"},
    };
    for (const auto& c : cases) {
        CQuorl manifest;
        int code = -1;
        std::string error;
        // The boolean result is true exactly when the code is 0, so both are checked against the
        // same case.
        EXPECT_EQ(ParseQuorlManifest(manifest, c.document.c_str(), &code, &error), c.code == 0) << c.label;
        EXPECT_EQ(code, c.code) << c.label << "\n" << error;
        // The item is only compared on failure, because a successful parse keeps the previous
        // report.
        if (c.code != 0) {
            EXPECT_EQ(lmx::last_error().item, c.item) << c.label;
        }
    }
}

// The optional SHA-256 digest: absent in older manifests, kept as written when present, and
// written back by the binding.
TEST(QuorlManifest, Sha256IsOptionalAndKeptAsWritten) {
    // 22 mixed-case hex characters plus 42 nines give 64 digits. The second package writes them
    // with a leading space and a trailing newline. The parsed value has that whitespace gone but
    // keeps the letter case.
    const std::string digest = "0123456789abcdefABCDEF" + std::string(42, '9');
    CQuorl manifest;
    ASSERT_TRUE(ParseQuorlManifest(
        manifest, ("<Quorl>" + Package(kGood) + Package(kGood + " SHA256=\" " + digest + "\n\"") + "</Quorl>")
                      .c_str()));
    ASSERT_EQ(manifest.QuorlPackage().size(), 2u);
    // An absent digest reads as an empty string with its presence flag false.
    EXPECT_FALSE(manifest.QuorlPackage().item(0).HasSHA256());
    EXPECT_EQ(manifest.QuorlPackage().item(0).SHA256(), "");
    ASSERT_TRUE(manifest.QuorlPackage().item(1).HasSHA256());
    EXPECT_EQ(manifest.QuorlPackage().item(1).SHA256(), digest);

    std::string written;
    ASSERT_TRUE(lmx::SerializeUtf8(manifest, written));
    // The binding writes the digest back without the surrounding whitespace. The package that had
    // no digest is still without one after the re-read.
    EXPECT_NE(written.find("SHA256=\"" + digest + "\""), std::string::npos) << written;
    CQuorl again;
    ASSERT_TRUE(ParseQuorlManifest(again, written.c_str()));
    EXPECT_EQ(again.QuorlPackage().item(1).SHA256(), digest);
    EXPECT_FALSE(again.QuorlPackage().item(0).HasSHA256());
}

// Surrounding spaces and a leading plus sign are accepted in an integer attribute.
TEST(QuorlManifest, ValuesWithSpacesAndSigns) {
    CQuorl manifest;
    ASSERT_TRUE(ParseQuorlManifest(
        manifest, ("<Quorl>" + Package(WithAttribute("FileSize", " +7 ")) + "</Quorl>").c_str()));
    EXPECT_EQ(manifest.QuorlPackage().item(0).FileSize(), 7);
}

// The second package fails on its FileSize after it has already been appended. The manifest
// therefore holds two packages after a failed parse, and that content must not be treated as
// complete.
TEST(QuorlManifest, HalfReadPackageStaysAfterAnError) {
    CQuorl manifest;
    EXPECT_FALSE(ParseQuorlManifest(
        manifest,
        ("<Quorl>" + Package(kGood) + Package(WithAttribute("FileSize", "x")) + "</Quorl>").c_str()));
    EXPECT_EQ(manifest.QuorlPackage().size(), 2u);
}

// ParseFromMemory adds to the existing content instead of resetting it first. Reading a
// one-package document twice gives two packages.
TEST(QuorlManifest, ParseFromMemoryAppends) {
    CQuorl manifest;
    const std::string one = "<Quorl>" + Package(kGood) + "</Quorl>";
    ASSERT_EQ(TqXmlQuorlManifest::ParseFromMemory(one.data(), one.size(), manifest), 0);
    ASSERT_EQ(TqXmlQuorlManifest::ParseFromMemory(one.data(), one.size(), manifest), 0);
    EXPECT_EQ(manifest.QuorlPackage().size(), 2u);
}

// The copy takes the packages in the order of the pointers, so its item 0 is the fixture's second
// package. The copy is checked after clearing the source, which shows it holds its own packages.
TEST(QuorlManifest, CopiesAreDeep) {
    CQuorl manifest;
    ASSERT_TRUE(ParseQuorlManifest(manifest, lmx::test::ReadFixture("Quorl.xml").c_str()));
    std::vector<const CQuorlPackage*> chosen{&manifest.QuorlPackage().item(1),
                                             &manifest.QuorlPackage().item(0)};
    CQuorl copy(chosen);
    manifest.QuorlPackage().clear();
    ASSERT_EQ(copy.QuorlPackage().size(), 2u);
    EXPECT_EQ(copy.QuorlPackage().item(0).PackageVersion(), "101");
    EXPECT_TRUE(copy.QuorlPackage().item(1).HasQuorlPackageType());
    EXPECT_EQ(copy.QuorlPackage().item(1).QuorlPackageType().Language(), "en");

    // Growing index access.
    CQuorl grown;
    // Asking for an index past the end grows the list to index + 1 with default packages. Their
    // FileSize reads 0 and is marked absent.
    grown.QuorlPackage().item(4);
    EXPECT_EQ(grown.QuorlPackage().size(), 5u);
    EXPECT_EQ(grown.QuorlPackage().item(3).FileSize(), 0);
    EXPECT_FALSE(grown.QuorlPackage().item(3).HasFileSize());
}

}  // namespace
