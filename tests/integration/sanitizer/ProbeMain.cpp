// One test that starts zavro-sanitizer-finding with the finding ZAVRO_PROBE_FINDING names, as the
// account ZAVRO_PROBE_ACCOUNT names ("root" or "second"), and ignores how it ended: only the
// collector of sanitizer reports can fail it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/SecondAccount.h"

namespace zavro::test {

TEST(SanitizerProbe, StartsTheProgram) {
    const char* finding = std::getenv("ZAVRO_PROBE_FINDING");
    const char* account = std::getenv("ZAVRO_PROBE_ACCOUNT");
    const std::vector<std::string> argv = {BuildDir() + "/tests/zavro-sanitizer-finding",
                                           finding ? finding : "none"};
    if (account && std::string(account) == "second") {
        std::string why;
        const std::optional<Account> tester = SecondAccount(&why);
        ASSERT_TRUE(tester) << why;
        RunAs(*tester, argv);
    } else {
        RunProgramSeparately(argv);
    }
}

}  // namespace zavro::test
