// A payload that carries links, device nodes, FIFOs or set-user-ID files is refused as a whole:
// nothing is installed and nothing outside the install folder is read or written through it.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "CraftedPackage.h"
#include "ProductPackageSupport.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;

// Each case builds a package from the build's payload plus one crafted entry and installs it. The
// install must fail with a log line naming both the refusal and the entry, install nothing, and
// leave victim unchanged.
TEST_F(ProductPackageTest, APayloadWithLinksDevicesOrSetUserIdFilesIsRefused) {
    // A file the unit link would rewrite, and one standing for /etc/shadow.
    const std::string victim = m_sandbox.scratch() + "/victim.service";
    // The victim holds the @INSTALLDIR@ placeholder, which the installer replaces in a unit file.
    // Unchanged text afterwards shows nothing was written through a link to it.
    const std::string victimText = "[Service]\nExecStart=@INSTALLDIR@/elsewhere\n";
    ASSERT_TRUE(WriteFile(victim, victimText));
    const std::string secret = m_sandbox.scratch() + "/shadow";
    ASSERT_TRUE(WriteFile(secret, "root:secret-hash:19000::::::\n"));
    ::chmod(secret.c_str(), 0600);

    struct Case {
        CraftedEntry entry;
        const char* refusal;
    } cases[] = {
        {{"system/tqamd.service", S_IFLNK, 0777, "", victim}, "a symbolic link"},
        {{"system/com.ostrel.TQAM.conf", S_IFLNK, 0777, "", secret}, "a symbolic link"},
        {{"files/libtqte.so", S_IFLNK, 0777, "", m_sandbox.scratch() + "/any.so"}, "a symbolic link"},
        {{"files/tqam", S_IFREG, 04755, "#!/bin/sh\nexec /bin/sh\n"}, "a set-user-ID or set-group-ID file"},
        {{"files/tqamui", S_IFREG, 02755, "#!/bin/sh\n"}, "a set-user-ID or set-group-ID file"},
        {{"files/zero", S_IFCHR, 0666, "", "", makedev(1, 5)}, "a device node"},
        {{"files/disk", S_IFBLK, 0660, "", "", makedev(7, 0)}, "a device node"},
        {{"files/pipe", S_IFIFO, 0644}, "a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.name + " as " + c.refusal);
        // Every case writes its package to the same path.
        const std::string package = m_sandbox.scratch() + "/ZAVROSetup-crafted";
        std::string error;
        ASSERT_TRUE(WriteCraftedPackage(BuildDir() + "/product-package/product-installer", Payload(),
                                        {c.entry}, package, error))
            << error;
        const auto run = Install(package);
        EXPECT_EQ(run.exitCode, kStatusFailure) << LogText();
        // The line before "Return value 3." must carry both the refusal phrase and the entry's
        // path.
        const std::string line = ErrorBeforeReturnValue3(LogText());
        EXPECT_NE(line.find(std::string("the payload holds ") + c.refusal), std::string::npos) << line;
        EXPECT_NE(line.find(c.entry.name), std::string::npos) << line;
        ExpectNothingInstalled();
        EXPECT_EQ(ReadFile(victim), victimText);
    }
}

}  // namespace
}  // namespace zavro::test
