// The sanitized run fails a test for a finding in any program the test starts, as root or as the
// second account, whatever the test itself made of the program's exit status. The probe is a test
// program of its own whose one test starts such a program and checks nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"

namespace zavro::test {

using ::testing::HasSubstr;

namespace {

ProgramOutput RunProbe(const std::string& finding, const std::string& account) {
    return RunProgramSeparately({"/usr/bin/env", "ZAVRO_PROBE_FINDING=" + finding,
                                 "ZAVRO_PROBE_ACCOUNT=" + account, SANITIZER_PROBE});
}

}  // namespace

TEST(SanitizerReports, AFindingInAStartedProgramFailsTheTest) {
    struct Case {
        const char* finding;
        const char* account;
        const char* report;
    } cases[] = {
        {"leak", "root", "LeakSanitizer: detected memory leaks"},
        {"overflow", "root", "AddressSanitizer: heap-buffer-overflow"},
        {"leak", "second", "LeakSanitizer: detected memory leaks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.finding) + " as " + c.account);
        const ProgramOutput probe = RunProbe(c.finding, c.account);
        EXPECT_EQ(probe.exitCode, 1) << probe.out << probe.err;
        EXPECT_THAT(probe.out, HasSubstr("a program the test started reported a sanitizer finding"));
        EXPECT_THAT(probe.out, HasSubstr(c.report));
        EXPECT_THAT(probe.out, HasSubstr("[  FAILED  ] SanitizerProbe.StartsTheProgram"));
    }
}

// Undefined behaviour is reported on the program's standard error only (see SanitizerReports.cpp),
// and ends it as a crash, which no test takes for an ordinary failure.
TEST(SanitizerReports, UndefinedBehaviourEndsTheProgramWithItsReport) {
    const ProgramOutput run =
        RunProgramSeparately({BuildDir() + "/tests/zavro-sanitizer-finding", "undefined"});
    EXPECT_EQ(run.exitCode, 128 + SIGABRT);
    EXPECT_THAT(run.err, HasSubstr("runtime error: signed integer overflow"));
}

TEST(SanitizerReports, AProgramWithoutFindingsLeavesTheTestPassing) {
    for (const char* account : {"root", "second"}) {
        const ProgramOutput probe = RunProbe("none", account);
        EXPECT_EQ(probe.exitCode, 0) << account << "\n" << probe.out << probe.err;
        EXPECT_THAT(probe.out, HasSubstr("[  PASSED  ] 1 test")) << account;
    }
}

}  // namespace zavro::test
