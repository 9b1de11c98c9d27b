// The small platform services: sandboxed folders, %NAME% expansion, the language from the locale,
// the version resource, the instance lock and UTF conversions.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/EnvironmentStrings.h"
#include "platform/ErrorCodes.h"
#include "platform/FileModes.h"
#include "platform/InstanceLock.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/UiLanguage.h"
#include "platform/Utf.h"
#include "platform/VersionInfo.h"
#include "support/ScopedUmask.h"
#include "support/TestSandbox.h"

using namespace zavro::platform;

namespace {

// Each test gets a fresh TestSandbox whose root is kept in m_root. TEMP is unset, so the Temp
// folder is the sandbox's own /tmp unless a test sets TEMP again.
class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sandbox = std::make_unique<zavro::test::TestSandbox>();
        m_sandbox->SetEnv("TEMP", std::nullopt);
        m_root = m_sandbox->root();
    }
    void TearDown() override { m_sandbox.reset(); }
    std::unique_ptr<zavro::test::TestSandbox> m_sandbox;
    std::string m_root;
};

TEST_F(SandboxTest, EveryKnownFolderLivesUnderTheSandboxRoot) {
    // XDG_DATA_HOME is set to a path that does not exist, to show that AppData inside the sandbox
    // ignores it and stays at m_root plus "/home/.local/share".
    m_sandbox->SetEnv("XDG_DATA_HOME", "/should/not/be/used");
    const std::pair<KnownFolder, std::string> cases[] = {
        {KnownFolder::ProgramFiles, "/opt"},
        {KnownFolder::CommonAppData, "/var/lib"},
        {KnownFolder::AppData, "/home/.local/share"},
        {KnownFolder::Windows, "/usr"},
        {KnownFolder::Temp, "/tmp"},
    };
    for (const auto& [folder, suffix] : cases) {
        // The second argument asks for the folder to be created, which is why is_directory must
        // hold afterwards.
        auto path = KnownFolderPath(folder, true);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, m_root + suffix);
        EXPECT_TRUE(std::filesystem::is_directory(*path));
    }
    // Both registry folders are "/zavro/registry" below a known folder: CommonAppData for the
    // machine and AppData for the user.
    EXPECT_EQ(MachineHiveFolder(), m_root + "/var/lib/zavro/registry");
    EXPECT_EQ(UserHiveFolder(), m_root + "/home/.local/share/zavro/registry");
    EXPECT_EQ(RuntimeFolder(), m_root + "/run");

    // A TEMP that is set wins over the sandbox's /tmp and is returned as given, without m_root put
    // in front.
    m_sandbox->SetEnv("TEMP", "/var/tmp/");
    EXPECT_EQ(KnownFolderPath(KnownFolder::Temp).value(), "/var/tmp");  // keeps the case and drops the slash
}

TEST_F(SandboxTest, CreatingAFolderWhereAFileStandsFails) {
    // A plain file named opt stands where ProgramFiles would be made. So creating that known
    // folder, or any tree below it, must fail rather than accept the file.
    std::ofstream(m_root + "/opt") << "file";
    EXPECT_FALSE(KnownFolderPath(KnownFolder::ProgramFiles, true).has_value());
    EXPECT_FALSE(CreateFolderTree(m_root + "/opt/sub", kSharedFolderMode));
}

// Libraries run under their caller's umask: what they make has the mode they ask for, neither
// more open (umask 000) nor closed further (umask 077); what exists already stays as it is.
TEST_F(SandboxTest, FoldersAndFilesGetExactlyTheirModeWhateverTheUmask) {
    const std::string existing = m_root + "/existing";
    ASSERT_EQ(::mkdir(existing.c_str(), 0700), 0);
    // Each umask and mode pair gets its own top folder named by both numbers in decimal. For
    // example, umask 077 gives a name starting "m63-".
    for (const mode_t mask : {mode_t{0}, mode_t{077}}) {
        for (const mode_t mode : {kPrivateFolderMode, kSharedFolderMode}) {
            SCOPED_TRACE("umask " + std::to_string(mask) + ", mode " + std::to_string(mode));
            const std::string top = existing + "/m" + std::to_string(mask) + "-" + std::to_string(mode);
            {
                // The umask applies only inside this block, while the folders and the file are
                // made. The stat checks below run under the restored mask.
                const zavro::test::ScopedUmask umask(mask);
                ASSERT_TRUE(CreateFolderTree(top + "/a/b", mode));
                std::FILE* file = OpenFileForWriting(top + "/a/b/file", 0644);
                ASSERT_NE(file, nullptr);
                std::fclose(file);
            }
            // Every level the call made must carry exactly the mode, not only the last one.
            // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops
            // the file type.
            for (const std::string& folder : {top, top + "/a", top + "/a/b"}) {
                struct stat st {};
                ASSERT_EQ(::stat(folder.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, mode) << folder;
            }
            struct stat st {};
            ASSERT_EQ(::stat((top + "/a/b/file").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
        }
    }
    // existing was made 0700 before any tree was created below it, and making those trees must
    // leave it at 0700.
    struct stat st {};
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(SandboxTest, SecondHolderOfTheInstanceLockIsToldItAlreadyExists) {
    // The name holds a backslash. The expected path shows that the lock file goes under
    // m_root/run, with "zavro-" in front, the backslash turned into an underscore and ".lock" at
    // the end.
    const std::string name = "Local\\{20C239AB-7A8B-4F98-B403-DFAB8F891E2A}";
    // error starts at 1, so seeing ERROR_SUCCESS afterwards proves that Acquire wrote it.
    uint32_t error = 1;
    auto first = InstanceLock::Acquire(name, &error);
    ASSERT_TRUE(first);
    EXPECT_EQ(error, ERROR_SUCCESS);
    EXPECT_EQ(first->path(), m_root + "/run/zavro-Local_{20C239AB-7A8B-4F98-B403-DFAB8F891E2A}.lock");

    // Another process cannot take it while this one holds it...
    auto childResult = [&] {
        // The second attempt runs in a forked child because the lock holds between processes. The
        // child exits 0 when it gets the lock, else with its error masked to 8 bits, the most an
        // exit status carries.
        const pid_t pid = fork();
        if (pid == 0) {
            uint32_t childError = 0;
            auto lock = InstanceLock::Acquire(name, &childError);
            _exit(lock ? 0 : static_cast<int>(childError & 0xFF));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(childResult(), static_cast<int>(ERROR_ALREADY_EXISTS));
    // ...a lock of another name is independent...
    EXPECT_TRUE(InstanceLock::Acquire("Local\\other", &error));
    // ...and once released, it is free again.
    first.reset();
    // After first.reset() has released the lock, the same child now acquires it and exits 0.
    EXPECT_EQ(childResult(), 0);
}

TEST(EnvironmentStrings, ExpandsSetNamesAndKeepsTheRest) {
    setenv("ZAVRO_TEST_A", "alpha", 1);
    setenv("ZAVRO_TEST_EMPTY", "", 1);
    unsetenv("ZAVRO_TEST_UNSET");
    // An unset name is left as written, % marks included. Its closing % can then open the next
    // name, so "%ZAVRO_TEST_A%" still expands. An empty value expands to nothing, and a lone or
    // doubled % stays.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"%ZAVRO_TEST_A%", "alpha"},
        {"x%ZAVRO_TEST_A%y%ZAVRO_TEST_A%z", "xalphayalphaz"},
        {"%ZAVRO_TEST_UNSET%", "%ZAVRO_TEST_UNSET%"},
        {"%ZAVRO_TEST_UNSET%ZAVRO_TEST_A%", "%ZAVRO_TEST_UNSETalpha"},
        {"%ZAVRO_TEST_EMPTY%|", "|"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const auto& [source, expected] : cases) {
        std::string out = "unchanged";
        // The count is in UTF-16 units plus one for the terminator: "alpha" gives 6, and "" gives
        // 1.
        const uint32_t n = ExpandEnvironmentStrings(source, out);
        EXPECT_EQ(out, expected) << source;
        EXPECT_EQ(n, Utf8ToUtf16(expected).size() + 1) << source;
    }
}

TEST(EnvironmentStrings, SizeLimits) {
    setenv("ZAVRO_TEST_A", "alpha", 1);
    std::string out = "unchanged";
    // Too small a buffer: the needed size, out untouched.
    EXPECT_EQ(ExpandEnvironmentStrings("%ZAVRO_TEST_A%", out, 4), 6u);
    // The too-small case reports ERROR_INSUFFICIENT_BUFFER as the last error as well as returning
    // the needed size.
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(out, "unchanged");
    // Source or result beyond 32K characters fails.
    EXPECT_EQ(ExpandEnvironmentStrings(std::string(40000, 'a'), out), 0u);
    // Each value alone is 20000 characters, within the limit. The two expansions together make
    // 40000, so only the result exceeds it, and out still keeps its old text.
    setenv("ZAVRO_TEST_BIG", std::string(20000, 'b').c_str(), 1);
    EXPECT_EQ(ExpandEnvironmentStrings("%ZAVRO_TEST_BIG%%ZAVRO_TEST_BIG%", out), 0u);
    EXPECT_EQ(out, "unchanged");
}

TEST(UiLanguage, LocaleNamesMapToLanguageIds) {
    // The encoding after the dot and the modifier after @ do not change the id, but the region
    // does: de_DE gives 1031 and de_AT gives 3079. C, POSIX, an empty name and an unknown locale
    // all give 1033.
    const std::pair<const char*, uint16_t> cases[] = {
        {"de_DE.UTF-8", 1031},
        {"de_AT", 3079},
        {"en_US.UTF-8", 1033},
        {"en_GB", 2057},
        {"it_IT@euro", 1040},
        {"pt_BR.UTF-8", 1046},
        {"pt_PT", 2070},
        {"fr_FR.UTF-8", 1036},
        {"C", 1033},
        {"POSIX", 1033},
        {"", 1033},
        {"xx_YY", 1033},
    };
    for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdFromLocaleName(locale), id) << locale;
}

TEST(UiLanguage, FirstSetVariableDecides) {
    // An LC_ALL that is set but empty is passed over, so LC_MESSAGES decides (1040). Once LC_ALL
    // holds a value it wins, and with neither set, LANG decides (1031).
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 1040);
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 1046);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(GetUserDefaultUILanguage(), 1031);
    unsetenv("LANG");
    // Language 0 is refused: the call returns 0 and sets ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SetThreadUILanguage(0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(VersionInfo, ValuesAreFoundThroughTheTranslationTable) {
    const VersionResource& program = ProgramVersionResource();
    EXPECT_FALSE(QueryVersionString(program, "FileVersion").empty());
    EXPECT_FALSE(QueryVersionString(program, "ProductVersion").empty());

    VersionResource german;
    // The low 16 bits hold the language and the high 16 the code page. The key prints the language
    // first, as four hex digits each: 0x04E40407 becomes "040704E4".
    german.translations = {0x04E40407};  // German, code page 1252
    german.values["\\StringFileInfo\\040704E4\\FileVersion"] = "1.2.3.4";
    EXPECT_EQ(QueryVersionString(german, "FileVersion"), "1.2.3.4");
    // A name missing from the translation's block gives an empty string, not a failure.
    EXPECT_EQ(QueryVersionString(german, "ProductVersion"), "");

    // Without exactly one translation, the user's language and code page 04B0 are used.
    VersionResource none;
    none.values["\\StringFileInfo\\040704B0\\FileVersion"] = "9";
    // The third argument gives the user's language. 0x0407 builds the key "040704B0", which
    // exists; 0x0409 builds "040904B0", which does not.
    EXPECT_EQ(QueryVersionString(none, "FileVersion", 0x0407), "9");
    EXPECT_EQ(QueryVersionString(none, "FileVersion", 0x0409), "");
}

TEST(Utf, RoundTripsAndReplacesInvalidInput) {
    const std::string text = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, u-umlaut, euro, emoji
    EXPECT_EQ(Utf8ToUtf16(text), u"a\u00fc\u20ac\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    // Each invalid sequence becomes one U+FFFD: the stray 0xFF, and the 0xC3 lead byte cut off at
    // the end. The 'a' between them survives.
    EXPECT_EQ(Utf8ToUtf16("\xFF"
                          "a\xC3"),
              u"\uFFFD"
              u"a\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");  // an encoded surrogate is not UTF-8
    // A lone surrogate unit comes out as U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    std::u16string cut = u"ab\U0001F600";
    // The limit is 3 units. "ab" takes 2 and the emoji is a pair of 2 more, so keeping 3 would
    // split the pair, and the whole pair is dropped.
    TruncateUtf16(cut, 3);
    EXPECT_EQ(cut, u"ab");  // never half a surrogate pair
}

}  // namespace
