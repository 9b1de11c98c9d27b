// The last-error report: its text form and that each thread keeps its own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LmxTestSupport.h"
#include "lmx/QuorlManifest/QuorlManifest.h"
#include "lmx/ServiceConfig/ServiceConfig.h"

namespace {

using lmx::test::Read;

// The two message ranges are 0 to 46 and 1000 upward, where 1000 reads as user-defined error 1 and
// 1008 as user-defined error 9. The first codes past the tested ends (47 and 1009) and a negative
// code map to an empty string instead of failing.
TEST(LastError, MessageTable) {
    EXPECT_EQ(lmx::error_message(0), "No Error");
    EXPECT_EQ(lmx::error_message(5), "XML badly formed");
    EXPECT_EQ(lmx::error_message(46), "min/max occurs error on marshaling");
    EXPECT_EQ(lmx::error_message(1000), "User defined error 1");
    EXPECT_EQ(lmx::error_message(1008), "User defined error 9");
    EXPECT_EQ(lmx::error_message(47), "");
    EXPECT_EQ(lmx::error_message(1009), "");
    EXPECT_EQ(lmx::error_message(-1), "");
}

// The bad value sits on the document's second line, so xml_line is 2. The program line is not
// fixed by the test and is taken from the report to build the expected text. That text lists
// error, item, program file, program line and XML line in that order, each ending in a newline.
TEST(LastError, ReadErrorTextNamesItemFileAndLine) {
    TqXmlServiceConfig::CServiceConfig config;
    ASSERT_EQ(Read("<ServiceConfig\n  LogLevel=\"-1\"/>", config), 37);
    const lmx::c_error_report& report = lmx::last_error();
    EXPECT_EQ(report.code, 37);
    EXPECT_EQ(report.item, "LogLevel");
    EXPECT_EQ(report.program_file, "ServiceConfig\\ServiceConfig");
    EXPECT_EQ(report.xml_line, 2);
    EXPECT_EQ(lmx::last_error_text(),
              "Error: Value less than specified minimum\nItem: LogLevel\n"
              "Program file: ServiceConfig\\ServiceConfig\nProgram line: " +
                  std::to_string(report.program_line) + "\nXML line: 2\n");
}

// There is no input document when writing, so the report's xml_line is -1. The text form then
// drops the XML line completely instead of printing -1.
TEST(LastError, WriteErrorTextHasNoXmlLine) {
    TqXmlQuorlManifest::CQuorl manifest;
    manifest.QuorlPackage().append();  // a package without its mandatory type element
    std::string text, error_text;
    int code = 0;
    EXPECT_FALSE(lmx::SerializeUtf8(manifest, text, &code, &error_text));
    EXPECT_EQ(code, 46);
    EXPECT_EQ(lmx::last_error().xml_line, -1);
    EXPECT_NE(error_text.find("Error: min/max occurs error on marshaling\nItem: QuorlPackageType\n"),
              std::string::npos);
    EXPECT_NE(error_text.find("Program file: QuorlManifest\\QuorlManifest\n"), std::string::npos);
    EXPECT_EQ(error_text.find("XML line: "), std::string::npos);
}

// The second read succeeds but leaves the earlier failing report in place. Callers must check the
// return code before trusting last_error.
TEST(LastError, SuccessDoesNotClearTheReport) {
    TqXmlServiceConfig::CServiceConfig config;
    ASSERT_EQ(Read("<ServiceConfig LogLevel=\"x\"/>", config), 35);
    ASSERT_EQ(Read("<ServiceConfig/>", config), 0);
    EXPECT_EQ(lmx::last_error().code, 35);
}

// The two workers fail with different codes and items, so a report shared between threads would
// show up as a mismatch in one of them. Both threads may set the flag, which is why it is atomic.
TEST(LastError, EachThreadKeepsItsOwnReport) {
    // One thread parses failing manifests while another reads failing service documents;
    // each must always see its own error afterwards.
    std::atomic<bool> mixed{false};
    auto worker = [&mixed](std::string document, int code, std::string item, bool manifest) {
        for (int i = 0; i < 2000; ++i) {
            int result;
            if (manifest) {
                TqXmlQuorlManifest::CQuorl m;
                result = Read(document, m);
            } else {
                TqXmlServiceConfig::CServiceConfig c;
                result = Read(document, c);
            }
            // Each check reads the report right after its own thread's parse. Another thread's
            // parse running in between would change code or item if the report were shared.
            if (result != code || lmx::last_error().code != code || lmx::last_error().item != item)
                mixed = true;
        }
    };
    std::thread a(worker, "<Quorl><QuorlPackage/></Quorl>", 25, "QuorlPackage", true);
    std::thread b(worker, "<ServiceConfig FileCount=\"-3\"/>", 37, "FileCount", false);
    a.join();
    b.join();
    EXPECT_FALSE(mixed);
}

}  // namespace
