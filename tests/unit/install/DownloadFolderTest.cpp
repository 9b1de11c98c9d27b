// The download folder and making sure it exists.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "install/DownloadFolder.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "support/TestSandbox.h"

namespace {

TEST(DownloadFolder, IsDownloadsInTheTemporaryFolder) {
    zavro::test::TestSandbox sandbox;
    struct Case {
        const char* name;
        std::optional<std::string> temp;
        std::string expected;
    };
    const std::string longTemp = "/" + std::string(300, 'x');
    const Case cases[] = {
        {"TEMP keeps its case", sandbox.scratch() + "/Temp", sandbox.scratch() + "/Temp/Downloads"},
        {"TEMP not set: the platform's temporary folder", std::nullopt, sandbox.root() + "/tmp/Downloads"},
        {"expansion longer than 260 characters", longTemp, "/Downloads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.SetEnv("TEMP", c.temp);
        sandbox.SetEnv("TMPDIR", std::nullopt);
        EXPECT_EQ(GetDownloadFolder(), c.expected);
    }
}

TEST(DownloadFolder, EnsureDirectoryCreatesParentsAndRefusesAFile) {
    zavro::test::TestSandbox sandbox;
    const std::string base = sandbox.scratch() + "/a";
    EXPECT_TRUE(EnsureDirectory(base + "/b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "/b/c"));
    EXPECT_TRUE(EnsureDirectory(base + "/b/c"));  // already there

    std::filesystem::remove_all(base + "/b/c");
    std::ofstream(base + "/b/c") << "a file";
    EXPECT_FALSE(EnsureDirectory(base + "/b/c"));
    EXPECT_EQ(zavro::platform::GetLastError(), zavro::platform::ERROR_FILE_EXISTS);
    EXPECT_FALSE(EnsureDirectory(base + "/b/c/d"));
}

}  // namespace
