// What `cmake --install` puts on a machine, installed into a temporary DESTDIR: the programs and
// libquorl where the system finds them without a search path into the build tree, the files a C
// developer builds against (a plain C program compiled with pkg-config's flags runs), and the
// desktop entry, AppStream metadata and polkit action naming the installed program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "support/BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/Sanitizer.h"
#include "support/TempFolder.h"

namespace zavro::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kPrograms[] = {"zavro-setup",      "quorl",         "quorl-publish",
                                     "quorl-nginx-conf", "zavro-reg",     "zavro-msi",
                                     "zavro-doc",        "zavro-runonce", "tqam"};

class InstallLayoutTest : public ::testing::Test {
protected:
    // Runs `cmake --install` once for the whole suite, through env so that DESTDIR puts every
    // installed absolute path under Root(). The exit status and the combined output are stored
    // rather than asserted here, so SetUp can report them in each test.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<TempFolder>("zavro-install");
        const ProgramOutput install =
            RunProgramSeparately({"/usr/bin/env", "DESTDIR=" + Root(), ZAVRO_CMAKE, "--install", BuildDir()});
        s_installOutput = install.out + install.err;
        s_installed = install.exitCode == 0;
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    // Every test stops at once with the install's output when the install failed, rather than
    // failing on files that were never staged.
    void SetUp() override { ASSERT_TRUE(s_installed) << s_installOutput; }

    // Staged appends an absolute installed path to this root, e.g. "/usr/bin" becomes Root() +
    // "/usr/bin".
    static std::string Root() { return s_folder->Child("root"); }
    // An installed path (absolute, as on the machine) inside the DESTDIR.
    static std::string Staged(const std::string& path) { return Root() + path; }

    static std::unique_ptr<TempFolder> s_folder;
    static std::string s_installOutput;
    static bool s_installed;
};

std::unique_ptr<TempFolder> InstallLayoutTest::s_folder;
std::string InstallLayoutTest::s_installOutput;
// Starts false, so the tests fail in SetUp unless SetUpTestSuite saw the install exit with 0.
bool InstallLayoutTest::s_installed = false;

// True only when the contents begin with the ELF magic; rfind at position 0 can match only at the
// start. The literal is split because in "\x7fELF" the hex escape would also swallow the letters E
// and F.
bool IsElf(const std::string& path) {
    return ReadFile(path).rfind(
               "\x7f"
               "ELF",
               0) == 0;
}

// The dynamic section's entry of the given kind ("RUNPATH", "SONAME"): the text in brackets.
std::vector<std::string> DynamicEntries(const std::string& file, const std::string& kind) {
    // -W keeps readelf from cutting long lines, so a whole value stays inside its brackets on one
    // line.
    const ProgramOutput readelf = RunProgramSeparately({FindProgram("readelf"), "-d", "-W", file});
    std::vector<std::string> values;
    // kind goes into the pattern unescaped, so it must be a plain word. For a line such as
    // "(SONAME)  Library soname: [libquorl.so.5]", group 2 is "libquorl.so.5".
    const std::regex entry("\\((" + kind + ")\\)[^\\[]*\\[([^\\]]*)\\]");
    for (auto it = std::sregex_iterator(readelf.out.begin(), readelf.out.end(), entry);
         it != std::sregex_iterator(); ++it)
        values.push_back((*it)[2]);
    return values;
}

TEST_F(InstallLayoutTest, ProgramsLibraryAndDevelopmentFilesAreWhereTheSystemLooks) {
    for (const char* program : kPrograms) {
        const std::string path = Staged(std::string(ZAVRO_INSTALL_BINDIR) + "/" + program);
        // Zero-initialised, so no field is left undefined if stat fails before the assert reports
        // it.
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        // 0111 requires the execute bit for owner, group and others together.
        EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & 0111) == 0111)
            << path << " is not an executable file";
    }
    // The library by its full version, the SONAME link the loader follows, the link the linker
    // follows; the SONAME is the one the programs ask for.
    const std::string lib = Staged(ZAVRO_INSTALL_LIBDIR);
    const std::string soname = QUORL_LIBRARY_SONAME;
    // The SONAME carries only the major version, while the real file carries the full project
    // version.
    EXPECT_EQ(soname, "libquorl.so.5");
    // symlink_status does not follow links, so the versioned name must be a regular file itself,
    // not a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lib + "/libquorl.so." ZAVRO_PROJECT_VERSION)));
    ASSERT_TRUE(fs::is_symlink(lib + "/" + soname));
    // The link's target is a bare file name, so it resolves inside whatever folder holds the
    // library.
    EXPECT_EQ(fs::read_symlink(lib + "/" + soname), "libquorl.so." ZAVRO_PROJECT_VERSION);
    ASSERT_TRUE(fs::is_symlink(lib + "/libquorl.so"));
    // Compares resolved files, so libquorl.so passes whether it points at the SONAME link or
    // straight at the versioned file.
    EXPECT_EQ(fs::canonical(lib + "/libquorl.so"), fs::canonical(lib + "/" + soname));
    EXPECT_EQ(DynamicEntries(lib + "/" + soname, "SONAME"), std::vector<std::string>{soname});
    // The programs must ask the loader for the SONAME; otherwise the SONAME link would not be the
    // one they follow.
    for (const char* program : {"zavro-setup", "quorl"}) {
        const std::vector<std::string> needed =
            DynamicEntries(Staged(std::string(ZAVRO_INSTALL_BINDIR) + "/" + program), "NEEDED");
        EXPECT_THAT(needed, ::testing::Contains(soname)) << program;
    }
    for (const char* header : {"quorl/quorl.h", "quorl/tqte.h", "incompat/IncompatiblePrograms.h"})
        EXPECT_TRUE(fs::is_regular_file(Staged(std::string(ZAVRO_INSTALL_INCLUDEDIR) + "/" + header)))
            << header;
}

TEST_F(InstallLayoutTest, NoInstalledProgramOrLibrarySearchesTheBuildTree) {
    // In the system's library folder the loader finds libquorl by itself: any search path would
    // only be a way to plant a library, and one into the build tree breaks when it is gone.
    const bool systemLibraryFolder = std::string(ZAVRO_INSTALL_LIBDIR) == "/usr/lib" ||
                                     std::string(ZAVRO_INSTALL_LIBDIR).rfind("/usr/lib/", 0) == 0;
    // Both roots are resolved first, so the substring checks compare against the real folder
    // paths.
    const std::string build = fs::canonical(BuildDir()).string();
    const std::string source = fs::canonical(SourceDir()).string();
    int elfFiles = 0;
    for (const std::string& folder : {Staged(ZAVRO_INSTALL_BINDIR), Staged(ZAVRO_INSTALL_LIBDIR)}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Non-ELF entries such as scripts, folders and data files are passed over. Only ELF
            // files carry dynamic sections to inspect.
            if (!entry.is_regular_file() || !IsElf(entry.path())) continue;
            ++elfFiles;
            std::vector<std::string> paths = DynamicEntries(entry.path(), "RUNPATH");
            // The loader honours both entry kinds, so both are collected into one list.
            for (const std::string& rpath : DynamicEntries(entry.path(), "RPATH")) paths.push_back(rpath);
            if (systemLibraryFolder) {
                EXPECT_THAT(paths, IsEmpty()) << entry.path();
            }
            for (const std::string& path : paths) {
                EXPECT_THAT(path, ::testing::Not(HasSubstr(build))) << entry.path();
                EXPECT_THAT(path, ::testing::Not(HasSubstr(source))) << entry.path();
                // An empty entry is the current folder.
                EXPECT_FALSE(path.empty() || path.front() == ':' || path.back() == ':' ||
                             path.find("::") != std::string::npos)
                    << entry.path() << ": " << path;
            }
        }
    }
    // Guards against the loop passing trivially on an empty or misnamed folder.
    EXPECT_GT(elfFiles, 0);
}

TEST_F(InstallLayoutTest, PlainCProgramBuildsWithPkgConfigAndRuns) {
    const std::string pkgconfig = FindProgram("pkg-config");
    ASSERT_FALSE(pkgconfig.empty());
    const std::string lib = Staged(ZAVRO_INSTALL_LIBDIR);
    // The installed quorl.pc, its folders moved into the DESTDIR as a sysroot.
    const ProgramOutput flags = RunProgramSeparately(
        {"/usr/bin/env", "PKG_CONFIG_PATH=" + lib + "/pkgconfig", "PKG_CONFIG_LIBDIR=/nonexistent",
         "PKG_CONFIG_SYSROOT_DIR=" + Root(), pkgconfig, "--cflags", "--libs", "quorl"});
    ASSERT_EQ(flags.exitCode, 0) << flags.err;
    // Through the sysroot, the include flag must point inside the DESTDIR, not at the machine's
    // own include folder.
    EXPECT_THAT(flags.out, HasSubstr("-I" + Staged(ZAVRO_INSTALL_INCLUDEDIR)));
    EXPECT_THAT(flags.out, HasSubstr("-lquorl"));
    // Asked without a sysroot, because the version string is not a path and is unaffected by one.
    const ProgramOutput version =
        RunProgramSeparately({"/usr/bin/env", "PKG_CONFIG_PATH=" + lib + "/pkgconfig",
                              "PKG_CONFIG_LIBDIR=/nonexistent", pkgconfig, "--modversion", "quorl"});
    EXPECT_EQ(version.out, ZAVRO_PROJECT_VERSION "\n");

    // The client calls the library with a text that is not a URL and prints the returned value, so
    // a correct run prints "result 0".
    const std::string source = s_folder->Child("client.c");
    ASSERT_TRUE(
        WriteFile(source,
                  "#include <quorl/quorl.h>\n"
                  "#include <stdio.h>\n"
                  "int main(void) {\n"
                  "    static const char16_t url[] = u\"not a URL\";\n"
                  "    static const char16_t empty[] = u\"\";\n"
                  "    char16_t version[64] = {0};\n"
                  "    uint32_t status = 0;\n"
                  "    SetQuorlLoggingCallback(NULL);\n"
                  "    /* A text that is no URL: refused before anything goes out. */\n"
                  "    int32_t ok = GetNextVersionNumber(url, 411, empty, empty, empty, 0, empty, empty,\n"
                  "                                      empty, empty, empty, version, 64, &status);\n"
                  "    printf(\"result %d\\n\", (int)ok);\n"
                  "    return 0;\n"
                  "}\n"));
    const std::string program = s_folder->Child("client");
    std::vector<std::string> compile = {ZAVRO_C_COMPILER, "-std=c11", "-Wall", "-Werror",
                                        source,           "-o",       program};
    // Splits pkg-config's output on whitespace, so each flag becomes its own compiler argument.
    std::istringstream words(flags.out);
    for (std::string word; words >> word;) compile.push_back(word);
    // An instrumented library needs its sanitizer runtime loaded first, by the program.
    if (kSanitizedBuild) compile.push_back("-fsanitize=address,undefined");
    const ProgramOutput built = RunProgramSeparately(compile);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    // The staged library is not in the loader's default folders, so LD_LIBRARY_PATH points the
    // loader at it for this run only.
    const ProgramOutput ran = RunProgramSeparately(
        {"/usr/bin/env", "LD_LIBRARY_PATH=" + lib, "ZAVRO_ROOT=" + s_folder->Child("sandbox/"), program});
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "result 0\n");
}

TEST_F(InstallLayoutTest, DesktopEntryMetadataAndPolkitActionNameTheInstalledProgram) {
    const std::string data = Staged(ZAVRO_INSTALL_DATADIR);
    // The polkit action's exec.path must be the installed setup program's path, and the check
    // below confirms that this path was really staged.
    const std::string policy = ReadFile(data + "/polkit-1/actions/com.ostrel.zavro.setup.policy");
    EXPECT_THAT(
        policy,
        HasSubstr("<annotate key=\"org.freedesktop.policykit.exec.path\">" ZAVRO_INSTALLED_SETUP_PROGRAM
                  "</annotate>"));
    EXPECT_TRUE(fs::is_regular_file(Staged(ZAVRO_INSTALLED_SETUP_PROGRAM)));

    const std::string desktop = ReadFile(data + "/applications/com.ostrel.zavro.setup.desktop");
    // Exec names the program without a folder, so the desktop finds it through the search path.
    EXPECT_THAT(desktop, HasSubstr("\nExec=zavro-setup\n"));
    EXPECT_THAT(desktop, HasSubstr("\nIcon=com.ostrel.zavro.setup\n"));
    EXPECT_TRUE(fs::is_regular_file(data + "/icons/hicolor/scalable/apps/com.ostrel.zavro.setup.svg"));

    const std::string metainfo = ReadFile(data + "/metainfo/com.ostrel.zavro.setup.metainfo.xml");
    EXPECT_THAT(metainfo,
                HasSubstr("<launchable type=\"desktop-id\">com.ostrel.zavro.setup.desktop</launchable>"));
    EXPECT_THAT(metainfo, HasSubstr("<release version=\"" ZAVRO_PROJECT_VERSION "\""));

    // The tools that check them, when this machine has them (the package build needs both).
    for (const auto& [tool, file] :
         {std::pair<std::string, std::string>{"desktop-file-validate",
                                              data + "/applications/com.ostrel.zavro.setup.desktop"},
          {"appstreamcli", data + "/metainfo/com.ostrel.zavro.setup.metainfo.xml"}}) {
        // A missing validator skips its file instead of failing the test.
        const std::string path = FindProgram(tool);
        if (path.empty()) continue;
        std::vector<std::string> argv = {path};
        // appstreamcli needs the validate subcommand; --no-net keeps validation offline, and
        // --pedantic reports even minor issues.
        if (tool == "appstreamcli") argv.insert(argv.end(), {"validate", "--no-net", "--pedantic"});
        argv.push_back(file);
        const ProgramOutput check = RunProgramSeparately(argv);
        EXPECT_EQ(check.exitCode, 0) << tool << ":\n" << check.out << check.err;
    }
}

}  // namespace
}  // namespace zavro::test
