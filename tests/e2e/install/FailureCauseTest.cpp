// A failed installation says why in plain words and where its log is: the transfer's own cause
// when the product cannot be downloaded (the update service's host unknown, its port closed, an
// error status), and a product service that does not run when the definitions cannot be applied.

#include <string>
#include <vector>

#include "InstallFixture.h"
#include "QuietOutput.h"
#include "support/LoopbackPort.h"

namespace zavro::test {
namespace {

constexpr const char* kDownloadFailed =
    "Your installation failed during installer download. Please try again later. ";
// The same in the log, which writes line breaks as escapes.
constexpr const char* kDownloadFailedInLog =
    "Your installation failed during installer download.\\x0aPlease try again later.\\x0a";

enum class Fault { UnknownHost, ClosedPort, NotFound };

struct DownloadCase {
    const char* name;
    Fault fault;
};
void PrintTo(const DownloadCase& c, std::ostream* out) {
    *out << c.name;
}

class DownloadFailureTest : public InstallFixture, public ::testing::WithParamInterface<DownloadCase> {
protected:
    // Points the installer at an address that fails as the case asks; the cause it must tell.
    std::string Prepare() {
        switch (GetParam().fault) {
            case Fault::UnknownHost:
                PointAt("http://quorl.invalid/QUORL/quorl.aspx");
                return "Could not resolve host quorl.invalid";
            case Fault::ClosedPort: {
                const std::string port = std::to_string(FreeLoopbackPort());
                PointAt("http://127.0.0.1:" + port + "/QUORL/quorl.aspx");
                return "Connection refused by 127.0.0.1:" + port;
            }
            case Fault::NotFound: {
                Serve(BuildPackages());
                const std::string url = ServedUrl("/MISSING/quorl.aspx");
                PointAt(url);
                return "The update service answered 404 Not Found for " + url;
            }
        }
        return {};
    }
};

TEST_P(DownloadFailureTest, TheFinalLineTellsTheCauseAndTheLogIsNamed) {
    const std::string cause = Prepare();
    ASSERT_FALSE(HasFatalFailure());
    const Ending ending = Run(RunMode::Quiet);
    EXPECT_EQ(ending.exitCode, kStatusFailed) << ending.output << ending.errors << RecordsText();
    ASSERT_EQ(ending.lines.size(), 3u) << ending.output;
    EXPECT_EQ(ending.lines[0], kInstallStages[0]);
    EXPECT_EQ(ending.lines[1], kLogLinePrefix + LogFile());
    const std::string final = ending.finalLine();
    // The part's message, then the cause; a URL goes on with the request's query.
    EXPECT_EQ(final.rfind(kFailedPrefix + std::string(kDownloadFailed) + cause, 0), 0u) << final;
    EXPECT_TRUE(final.ends_with(kFailedSuffix)) << final;
    EXPECT_NE(RecordContaining("The software download failed: " + cause), "") << RecordsText();
    ExpectNothingInstalled();
}

INSTANTIATE_TEST_SUITE_P(, DownloadFailureTest,
                         ::testing::Values(DownloadCase{"UnknownHost", Fault::UnknownHost},
                                           DownloadCase{"ClosedPort", Fault::ClosedPort},
                                           DownloadCase{"NotFound", Fault::NotFound}),
                         [](const ::testing::TestParamInfo<DownloadCase>& info) { return info.param.name; });

using FailureCauseTest = InstallFixture;

// The wizard's error page gets the same message (its log line is added on the page); the log
// writes its line breaks as blanks.
TEST_F(FailureCauseTest, TheWizardShowsTheCauseOnItsErrorPage) {
    const std::string port = std::to_string(FreeLoopbackPort());
    ASSERT_NO_FATAL_FAILURE(PointAt("http://127.0.0.1:" + port + "/QUORL/quorl.aspx"));
    const Ending ending = Run(RunMode::Wizard);
    ASSERT_EQ(ending.page, kPageError) << RecordsText();
    EXPECT_NE(RecordContaining(std::string("Message displayed: ") + kDownloadFailedInLog +
                               "Connection refused by 127.0.0.1:" + port),
              "")
        << RecordsText();
}

// No service bus for this sandbox: the product installer starts no service, so nothing can apply
// the definitions, and the run says so instead of only that they failed.
TEST_F(FailureCauseTest, DefinitionsWithoutARunningServiceSayTheServiceIsNotRunning) {
    m_sandbox->SetEnv("ZAVRO_SERVICE_BUS", std::nullopt);
    ASSERT_NO_FATAL_FAILURE(Serve(BuildPackages()));
    const Ending ending = Run(RunMode::Quiet);
    EXPECT_EQ(ending.exitCode, kStatusFailed) << ending.output << ending.errors << RecordsText();
    std::vector<std::string> expected(kInstallStages.begin(), kInstallStages.begin() + 4);
    expected.push_back(kLogLinePrefix + LogFile());
    expected.push_back(
        kFailedPrefix +
        std::string("Unable to update the definitions, no scan will be performed. The ZAVRO service "
                    "is not running") +
        kFailedSuffix);
    EXPECT_EQ(ending.lines, expected) << ending.output << RecordsText();
    // The product itself is installed; only its service does not run.
    EXPECT_EQ(InstalledVersion(), "5.1.0");
}

}  // namespace
}  // namespace zavro::test
