// zavro-reg run as a real process against the sandbox's hives.

#include <fstream>

#include "RegistrySandbox.h"
#include "platform/ErrorCodes.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"

using namespace zavro::platform;

namespace {

using ToolRun = zavro::test::ProgramOutput;

// The tool's path comes from the build's program lookup, and each Reg call starts it as a fresh
// process, so a case sees only what earlier runs left in the sandbox's hives.
std::string ToolPath() {
    return zavro::test::BuildProgram("zavro-reg");
}

// Deriving from RegistrySandbox puts the hives the child process writes where RegistryKey opens
// them in-process, so a test can check the tool's work through the library.
class ZavroReg : public RegistrySandbox {
protected:
    // Builds argv as the tool path followed by args and pipes input to the child's standard input.
    // An empty input gives the child an immediate end of input; in OverwritingAValueAsksFirst that
    // counts as not answering yes, and the tool exits with 1. The -1 check reports argv[0], the
    // tool path, with its failure.
    ToolRun Reg(const std::vector<std::string>& args, const std::string& input = "") {
        std::vector<std::string> argv{ToolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        const ToolRun run = zavro::test::RunProgramSeparately(argv, input);
        EXPECT_NE(run.exitCode, -1) << argv[0];
        return run;
    }

    // Prefixes "add" and requires exit code 0 and the exact success line. The ASSERT_EQ returns
    // only from this helper, so the calling test carries on after a failed add.
    void Add(const std::vector<std::string>& args) {
        std::vector<std::string> full{"add"};
        full.insert(full.end(), args.begin(), args.end());
        const ToolRun run = Reg(full);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "The operation completed successfully.\n");
    }
};

// Both query and delete print this exact stderr text when a key or value is missing.
const char* const kNotFound = "ERROR: The system was unable to find the specified registry key or value.\n";

// The adds spell roots, paths, switches and type names in mixed case (hklm, -V, reg_dword,
// HKEY_LOCAL_MACHINE), and all of them reach the same key. The listing keeps the spelling from the
// key's first creation, Software\VODUZad.
TEST_F(ZavroReg, AddsEveryTypeAndQueriesThemBack) {
    const std::string key = "HKLM\\Software\\VODUZad";
    Add({key, "/v", "Company", "/d", "Ostrel Software"});
    // "0x1F" is read as hex and listed as 0x1f. The decimal 4294967295 on the next add is the
    // largest DWORD and comes back as 0xffffffff.
    Add({"hklm\\software\\voduzad", "-V", "Count", "-T", "reg_dword", "-D", "0x1F"});
    Add({key, "/v", "Decimal", "/t", "REG_DWORD", "/d", "4294967295"});
    Add({key, "/v", "RemindTime", "/t", "REG_QWORD", "/d", "0x123456789"});
    Add({key, "/v", "Blob", "/t", "REG_BINARY", "/d", "00ff10Ab"});
    // A literal "\0" in /d separates REG_MULTI_SZ parts. With /s ";", "x;y" is stored as x and y
    // and listed as x\0y.
    Add({key, "/v", "Dirs", "/t", "REG_MULTI_SZ", "/d", "a\\0bé\\0c"});
    Add({key, "/v", "Items", "/t", "REG_MULTI_SZ", "/s", ";", "/d", "x;y"});
    Add({key, "/v", "Home", "/t", "REG_EXPAND_SZ", "/d", "%HOME%\\x"});
    // /ve writes the unnamed value. Query lists it first as (Default), and the other values follow
    // in name order.
    Add({key, "/ve", "/d", "standard"});
    // Add without /v only creates the key, so Sub and Other appear as bare subkey paths, sorted,
    // after the values' blank line.
    Add({key + "\\Sub"});
    Add({"HKEY_LOCAL_MACHINE\\SOFTWARE\\voduzad\\Other"});

    const ToolRun query = Reg({"query", "HKEY_LOCAL_MACHINE\\software\\VODUZAD"});
    EXPECT_EQ(query.exitCode, 0) << query.err;
    // The layout is a blank line, the full key path with the root spelled out, and each value as
    // four spaces then name, type and data separated by four spaces. Next come a blank line and
    // the direct subkeys. Binary data is upper-case hex, and DWORD and QWORD values are lower-case
    // hex with 0x.
    EXPECT_EQ(query.out,
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\VODUZad\n"
              "    (Default)    REG_SZ    standard\n"
              "    Blob    REG_BINARY    00FF10AB\n"
              "    Company    REG_SZ    Ostrel Software\n"
              "    Count    REG_DWORD    0x1f\n"
              "    Decimal    REG_DWORD    0xffffffff\n"
              "    Dirs    REG_MULTI_SZ    a\\0bé\\0c\n"
              "    Home    REG_EXPAND_SZ    %HOME%\\x\n"
              "    Items    REG_MULTI_SZ    x\\0y\n"
              "    RemindTime    REG_QWORD    0x123456789\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\Software\\VODUZad\\Other\n"
              "HKEY_LOCAL_MACHINE\\Software\\VODUZad\\Sub\n");

    // The program wrote the same store the library reads.
    RegistryKey opened;
    ASSERT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", opened), ERROR_SUCCESS);
    uint32_t count = 0;
    EXPECT_EQ(opened.QueryDWord("Count", count), ERROR_SUCCESS);
    EXPECT_EQ(count, 0x1Fu);
    RegistryValue dirs;
    ASSERT_EQ(opened.QueryValue("Dirs", dirs), ERROR_SUCCESS);
    // The 7 bytes are "a", NUL, "b", the two UTF-8 bytes of é, NUL and "c". The explicit length
    // keeps the std::string from ending at the first NUL, so the data must match with its
    // separators.
    EXPECT_EQ(dirs.data, RegistryValue::String(std::string("a\0bé\0c", 7), REG_MULTI_SZ).data);
}

TEST_F(ZavroReg, QueriesOneValueAndWholeTrees) {
    Add({"HKCU\\SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO", "/v", "PromptShown", "/t", "REG_DWORD", "/d",
         "3"});
    Add({"HKCU\\SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO\\Deeper", "/v", "PromptShown", "/t",
         "REG_DWORD", "/d", "1"});
    Add({"HKCU\\SOFTWARE\\Ostrel Software\\ZAVRO", "/ve", "/d", "top"});

    // /v matches the name regardless of case, but output shows the stored spelling (PromptShown,
    // SOFTWARE). /s walks the tree depth first and prints every key, even ones without values,
    // with each key's values followed by a blank line. Adding /v prints only keys holding that
    // value. Querying a bare root lists the root and its direct subkey.
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"query", "HKCU\\Software\\Ostrel Software\\ZAVRO\\InstallZAVRO", "/v", "promptshown"},
         "\nHKEY_CURRENT_USER\\SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO\n"
         "    PromptShown    REG_DWORD    0x3\n\n"},
        {{"query", "HKCU\\Software\\Ostrel Software\\ZAVRO", "/ve"},
         "\nHKEY_CURRENT_USER\\SOFTWARE\\Ostrel Software\\ZAVRO\n"
         "    (Default)    REG_SZ    top\n\n"},
        {{"query", "HKCU\\Software", "/s"},
         "\nHKEY_CURRENT_USER\\SOFTWARE\n"
         "HKEY_CURRENT_USER\\SOFTWARE\\Ostrel Software\n"
         "HKEY_CURRENT_USER\\SOFTWARE\\Ostrel Software\\ZAVRO\n"
         "    (Default)    REG_SZ    top\n\n"
         "HKEY_CURRENT_USER\\SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO\n"
         "    PromptShown    REG_DWORD    0x3\n\n"
         "HKEY_CURRENT_USER\\SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO\\Deeper\n"
         "    PromptShown    REG_DWORD    0x1\n\n"},
        {{"QUERY", "HKCU\\Software", "/S", "/V", "PromptShown"},
         "\nHKEY_CURRENT_USER\\SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO\n"
         "    PromptShown    REG_DWORD    0x3\n\n"
         "HKEY_CURRENT_USER\\SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO\\Deeper\n"
         "    PromptShown    REG_DWORD    0x1\n\n"},
        {{"query", "HKCU"}, "\nHKEY_CURRENT_USER\nHKEY_CURRENT_USER\\SOFTWARE\n"},
    };
    // Every case queries the three keys added above in a separate process; none of them changes
    // the hives.
    for (const auto& c : cases) {
        const ToolRun run = Reg(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args[2] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[2];
    }
}

TEST_F(ZavroReg, DeletesValuesAndKeysAfterConfirmation) {
    const std::string key = "HKLM\\Software\\VODUZad";
    Add({key, "/v", "Company", "/d", "Ostrel Software"});
    Add({key, "/v", "Product", "/d", "fennick"});
    Add({key, "/ve", "/d", "standard"});
    Add({key + "\\Sub", "/v", "x", "/d", "y"});
    // The handle is opened once and reused, and queries through it see deletions made by the later
    // tool processes.
    RegistryKey opened;
    ASSERT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", opened), ERROR_SUCCESS);
    RegistryValue value;

    // Anything but yes keeps the value.
    ToolRun run = Reg({"delete", key, "/v", "Company"}, "no\n");
    // Answering "no" gives exit code 1, and the value is still there.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(opened.QueryValue("Company", value), ERROR_SUCCESS);
    // The name matches regardless of case, and the prompt repeats it as typed. The piped answer is
    // not echoed, so the prompt and the success message share one stdout line.
    run = Reg({"delete", key, "/v", "company"}, "yes\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Delete the registry value company (Yes/No)? The operation completed successfully.\n");
    EXPECT_EQ(opened.QueryValue("Company", value), ERROR_FILE_NOT_FOUND);

    // /f skips the prompt, so no input is piped. /ve removes only the unnamed value, and Product
    // stays.
    run = Reg({"delete", key, "/ve", "/f"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(opened.QueryValue("", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(opened.QueryValue("Product", value), ERROR_SUCCESS);

    Add({key, "/v", "Other", "/d", "1"});
    // /va removes every value of the key; EnumValue at index 0 then reports ERROR_NO_MORE_ITEMS.
    run = Reg({"delete", key, "/va", "/f"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string name;
    EXPECT_EQ(opened.EnumValue(0, name, value), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(opened.EnumSubKey(0, name), ERROR_SUCCESS);  // /va leaves subkeys alone

    // Deleting Software with -f removes its whole subtree, VODUZad and Sub included, so reopening
    // it fails.
    run = Reg({"delete", "hklm\\software", "-f"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "Software", opened), ERROR_FILE_NOT_FOUND);
}

TEST_F(ZavroReg, OverwritingAValueAsksFirst) {
    const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    // Data starting with "/" is taken as the /d argument, not as an option.
    Add({key, "/v", "ZAVRO Setup", "/d", "/opt/setup /Finish"});
    ToolRun run = Reg({"add", key, "/v", "ZAVRO Setup", "/d", "changed"});  // no answer at all
    EXPECT_EQ(run.exitCode, 1);
    // The lower-case name still finds the existing value, and /f overwrites it without asking.
    Add({key, "/v", "zavro setup", "/d", "/opt/setup /Finish /u", "/f"});
    RegistryKey opened;
    ASSERT_EQ(RegistryKey::Open(RegistryHive::CurrentUser,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", opened),
              ERROR_SUCCESS);
    std::string text;
    EXPECT_EQ(opened.QueryString("ZAVRO Setup", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "/opt/setup /Finish /u");
}

TEST_F(ZavroReg, FailuresExplainThemselvesAndExitWithOne) {
    Add({"HKLM\\Software\\VODUZad", "/v", "Company", "/d", "Ostrel Software"});
    // Only the start of stderr is compared, so the usage text after "Usage:" may vary. 4294967296
    // is one above the largest DWORD, a QWORD rejects "-1", and "abc" has an odd number of hex
    // digits.
    const struct {
        std::vector<std::string> args;
        const char* errStart;
    } cases[] = {
        {{"query", "HKLM\\Software\\Missing"}, kNotFound},
        {{"query", "HKLM\\Software\\VODUZad", "/v", "Missing"}, kNotFound},
        {{"query", "HKLM\\Software", "/s", "/v", "Missing"}, kNotFound},
        {{"delete", "HKLM\\Software\\Missing", "/f"}, kNotFound},
        {{"delete", "HKLM\\Software\\VODUZad", "/v", "Missing", "/f"}, kNotFound},
        {{"delete", "HKLM", "/f"}, "ERROR: The root of a hive cannot be deleted"},
        {{"add", "HKLM\\x", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"},
         "ERROR: Invalid data for REG_DWORD"},
        {{"add", "HKLM\\x", "/v", "n", "/t", "REG_QWORD", "/d", "-1"}, "ERROR: Invalid data for REG_QWORD"},
        {{"add", "HKLM\\x", "/v", "n", "/t", "REG_BINARY", "/d", "abc"},
         "ERROR: Invalid data for REG_BINARY"},
        {{"add", "HKLM\\x", "/v", "n", "/t", "REG_LINK"}, "ERROR: Invalid type: REG_LINK"},
        {{"frob", "HKLM\\x"}, "ERROR: Invalid operation: frob\nUsage:"},
        {{}, "ERROR: An operation is required.\nUsage:"},
        {{"query"}, "ERROR: A key is required.\nUsage:"},
        {{"query", "HKCR\\x"}, "ERROR: Invalid key name: HKCR\\x\nUsage:"},
        {{"query", "HKLM\\x", "/v"}, "ERROR: Option /v needs a value.\nUsage:"},
        {{"query", "HKLM\\x", "/v", "a", "/ve"}, "ERROR: /v, /ve and /va exclude each other.\nUsage:"},
        {{"query", "HKLM\\x", "/f"}, "ERROR: Invalid argument: /f\nUsage:"},
        {{"add", "HKLM\\x", "/d", "1", "/d", "2"}, "ERROR: Option /d is given twice.\nUsage:"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Reg(c.args);
        // The label is the operation and key, or "(nothing)", so neither the empty case nor the
        // one-argument case indexes past the vector.
        const std::string label =
            c.args.empty() ? "(nothing)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(run.exitCode, 1) << label;
        // rfind with position 0 can only match at the start, so this is a starts-with test.
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << label << ": " << run.err;
        EXPECT_EQ(run.out, "") << label;
    }
    // The failing add cases all target HKLM\x, so its absence shows that rejected input created no
    // key.
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "x", key),
              ERROR_FILE_NOT_FOUND);  // nothing half-done
}

// Plain text written over the current-user hive file, whose folder is created first, makes the
// tool's open fail. Stderr must be exactly the one message line.
TEST_F(ZavroReg, DamagedHiveShowsTheSystemMessage) {
    const std::string file = HiveFile(RegistryHive::CurrentUser);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << "this is no database";
    const ToolRun run = Reg({"query", "HKCU\\Software"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "ERROR: The configuration registry database is corrupt.\n");
}

}  // namespace
